#!/usr/bin/env bash
# SIGTERM and SIGINT as a user sends them to a headless game (Ctrl+C, kill):
# the game ends as when its window is closed, with exit code 128 + the
# signal, its teardown run and all the runner's memory given back; a game
# whose step never ends is stopped and ends the same way, its files still
# open for writing dropped (the old saves stay whole) and the place where it
# was stopped named on the terminal, in both code forms; a second signal
# ends the process at once.
#   signals_test.sh PACKER RUNNER SOURCE_DIR WORK_DIR
set -uo pipefail
PACK=$1 RUNNER=$2 SOURCE=$3 WORK=$4
rm -rf "$WORK"; mkdir -p "$WORK/game" "$WORK/hang" "$WORK/local"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
all_returned() {
  if grep -q "the teardown left" "$1"; then fail "$2: $(grep "^tessarine: " "$1" | head -c 600)"; fi
}
"$PACK" "$SOURCE/tests/games/clear_red" -o "$WORK/game/game.win" >/dev/null || fail "clear_red did not pack"
"$PACK" "$SOURCE/tests/host/hang" -o "$WORK/hang/game.win" >/dev/null || fail "the hanging game did not pack"
mkdir -p "$WORK/hang_text" "$WORK/old"
"$PACK" --code-text "$SOURCE/tests/host/hang" -o "$WORK/hang_text/game.win" >/dev/null ||
  fail "the hanging game did not pack as code text"

# The saves the hanging game overwrites, half way, in its endless step.
printf 'OLD WHOLE' >"$WORK/old/save.txt"
printf '[other]\r\nkey="OLD WHOLE"\r\n[game]\r\nlevel="OLD WHOLE"\r\n' >"$WORK/old/save.ini"
printf 'OLD WHOLE' >"$WORK/old/save.bin"
printf 'OLD WHOLE' >"$WORK/old/legacy.txt"
seed_saves() { cp "$WORK"/old/* "$WORK/local/"; }
# stopped_whole WHAT: the stopped step's files were dropped, and the
# terminal names the event, the object and the code file's line.
stopped_whole() {
  local f
  for f in save.txt save.ini save.bin legacy.txt; do
    cmp -s "$WORK/old/$f" "$WORK/local/$f" ||
      fail "$1: $f was committed from a stopped step: $(od -c "$WORK/local/$f" | head -3)"
  done
  ls "$WORK/local" | grep -q '\.tmp$' && fail "$1: a save's temporary file was left: $(ls "$WORK/local")"
  for f in "of  Step Event0" "for object obj_hang:" "at hang_step.code:15"; do
    grep -qxF "$f" "$WORK/err" || fail "$1: the terminal does not say \"$f\": $(tail -c 600 "$WORK/err")"
  done
}

# signal_ends LINE SIGNAL CODE WHAT RUNNER_ARGS...: plays until the console
# holds LINE, sends SIGNAL and expects CODE within 20 seconds.
signal_ends() {
  local line=$1 sig=$2 code=$3 what=$4 pid got i
  shift 4
  rm -f "$WORK/signal.txt"
  "$RUNNER" --headless --local "$WORK/local" --console "$WORK/signal.txt" "$@" >"$WORK/out" 2>"$WORK/err" &
  pid=$!
  for i in $(seq 300); do grep -qx "$line" "$WORK/signal.txt" 2>/dev/null && break; sleep 0.1; done
  kill -s "$sig" "$pid"
  for i in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$what: still running 20 s after SIG$sig"
    kill -9 "$pid"
  fi
  wait "$pid"
  got=$?
  [ "$got" = "$code" ] || fail "$what: SIG$sig ended it with exit code $got, not $code: $(tail -c 300 "$WORK/err")"
  grep -qx "GR_D3D_End()" "$WORK/signal.txt" || fail "$what: the teardown did not run after SIG$sig"
}
signal_ends "Entering main loop." TERM 143 "a running game" "$WORK/game"
all_returned "$WORK/signal.txt" "a game ended by SIGTERM"
signal_ends "Entering main loop." INT 130 "a running game" --unthrottled "$WORK/game"
seed_saves
signal_ends "hanging" INT 130 "a game in an endless step" --unthrottled "$WORK/hang"
stopped_whole "SIGINT in an endless step"
seed_saves
signal_ends "hanging" TERM 143 "a game in an endless step" "$WORK/hang"
stopped_whole "SIGTERM in an endless step"
seed_saves
signal_ends "hanging" TERM 143 "a game in an endless step, as code text" "$WORK/hang_text"
stopped_whole "SIGTERM in an endless step of code text"

# A second signal does not wait for the game.
rm -f "$WORK/signal.txt"
"$RUNNER" --headless --local "$WORK/local" --console "$WORK/signal.txt" "$WORK/hang" >"$WORK/out" 2>"$WORK/err" &
pid=$!
for i in $(seq 300); do grep -qx "hanging" "$WORK/signal.txt" 2>/dev/null && break; sleep 0.1; done
kill -s INT "$pid"
sleep 0.2
kill -s INT "$pid"
for i in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  fail "a second SIGINT did not end the game within 5 s"
  kill -9 "$pid"
fi
wait "$pid"
got=$?
[ "$got" = 130 ] || fail "a second SIGINT ended the game with exit code $got, not 130"
grep -q "a second signal" "$WORK/err" || fail "a second signal is not named on the terminal: $(tail -c 300 "$WORK/err")"

if [ "$failures" != 0 ]; then
  echo "$failures signal checks failed"
  exit 1
fi
echo "all signal checks passed"
