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
