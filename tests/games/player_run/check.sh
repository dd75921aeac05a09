#!/usr/bin/env bash
# kvw_player_run starts game files of the installed folder only: names found
# only in the local folder, or nowhere, warn and change nothing; a game file
# of the installed folder ends the running game in the same frame.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$1
[ "$(cat "$WORK/exit_code")" = 0 ] || { echo "the game did not end cleanly"; exit 1; }
python3 "$HERE/../console_check.py" "$HERE/expected.txt" "$WORK/console.txt"
if grep -q "^step 3$" "$WORK/console.txt"; then echo "the game went on after kvw_player_run"; exit 1; fi
