#!/usr/bin/env bash
# The end of a run as a player meets it: the game ends by itself with exit
# code 0 after a debugger attached and left, with its constants in use, an
# audio group still loaded, a play queue still playing and an HTTP request
# still waiting for its answer; the harness has already failed the run if the
# teardown left any of the runner's memory.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
HERE=$(cd "$(dirname "$0")" && pwd)
expect_exit_0
# The debugger server opens on the free port the harness gave the game.
grep -qx "Creating Debugger server port:$(cat "$WORK/port")" "$WORK/console.txt" || {
  echo "no debugger server on port $(cat "$WORK/port")"; exit 1; }
python3 "$GAMES/console_check.py" "$HERE/expected.txt" "$WORK/console.txt"
python3 "$GAMES/console_check.py" "$HERE/debugger_left.txt" "$WORK/console.txt"
