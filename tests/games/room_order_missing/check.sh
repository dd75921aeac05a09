#!/usr/bin/env bash
# A room order whose first room is 0x40000001, a room the game does not have
# (as in a damaged game file): the game starts without a room, plays its five
# frames and ends well, without making a table of a thousand million rooms.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
grep -q "^StartGame() - DONE$" "$WORK/console.txt" || { echo "the game did not start"; exit 1; }
! grep -q "rm_a started" "$WORK/console.txt" || { echo "a room was started"; exit 1; }
