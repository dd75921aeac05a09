# The lines the game tests' check scripts share; a check.sh sources it with
# the work folder of the run:
#   . "$(dirname "$0")/../check_lib.sh" "$1"
# It sets WORK to that folder.
WORK=$1
GAMES=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Fails, showing the console, unless the run ended with exit code 0.
expect_exit_0() {
  local code
  code=$(cat "$WORK/exit_code")
  if [ "$code" != 0 ]; then
    echo "exit code $code"; cat "$WORK/console.txt"; exit 1
  fi
}

# Runs the Python check read from standard input with the given arguments; it
# can import the modules of tests/games (png_pixels, console_check).
check_py() {
  PYTHONPATH="$GAMES${PYTHONPATH:+:$PYTHONPATH}" python3 - "$@"
}

# Plays the packed game once more as the case NAME, with --frames 5: a fresh
# local folder under WORK/run_NAME whose which.txt names the case, and the
# words of the project's runner_args file passed to the runner after "--".
# Sets RUN to that folder and CODE to the exit code; fails when the teardown
# left memory of the runner.
play_case() {
  local name=$1 words=() args
  RUN=$WORK/run_$name
  rm -rf "$RUN"; mkdir -p "$RUN/local"
  echo "$name" > "$RUN/local/which.txt"
  if [ -f "$PROJECT/runner_args" ]; then read -r -a words < "$PROJECT/runner_args"; fi
  args=(--headless --unthrottled --game "$WORK/game" --local "$RUN/local" --frames 5 --console "$RUN/console.txt")
  if [ ${#words[@]} -gt 0 ]; then args+=(-- "${words[@]}"); fi
  set +e
  "$RUNNER" "${args[@]}"
  CODE=$?
  set -e
  if grep -q "the teardown left" "$RUN/console.txt"; then
    echo "$name: the teardown left memory of the runner"; exit 1
  fi
}
