#!/usr/bin/env bash
# Unthrottled, the game's clock is the same in every run: it reads 0 when the
# game starts and moves by one frame's time per frame, so fps, get_timer and
# current_time read exact values from the first second on, and no other fps
# is ever seen.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$GAMES/clock_first_second/expected.txt" "$WORK/console.txt"
count=$(grep -c ": fps " "$WORK/console.txt")
[ "$count" = 2 ] || { echo "fps changed more than once:"; grep ": fps " "$WORK/console.txt"; exit 1; }
