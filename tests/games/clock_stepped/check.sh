#!/usr/bin/env bash
# The game tests run unthrottled: the game's clock moves one frame's time per
# frame (a second at 1 frame a second) and by the game's own sleep, whatever
# the frames cost, so delta_time, get_timer, current_time, fps and the date
# read exact values; and the 29 steps from the first to the 30th, 29.5 s of
# the game's time, take far less real time (the two files' times).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$(dirname "$0")/expected.txt" "$WORK/console.txt"
check_py "$WORK/local/first_step.txt" "$WORK/local/last_step.txt" <<'PY'
import os, sys
real = os.stat(sys.argv[2]).st_mtime - os.stat(sys.argv[1]).st_mtime
if real >= 25.0:
    sys.exit("29 steps of 29.5 s of game time took %.1f s of real time" % real)
PY
