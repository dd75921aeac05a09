#!/usr/bin/env bash
# The start-up steps, the main loop and the teardown appear in order; the run
# ends with exit code 0; the host was told of the end once; the analytics key
# from options.ini is passed to the host but written nowhere in the clear;
# the console shows the game's folders with "/" (no backslash at all); a game that
# cached no achievement leaves no achievement cache in its local folder.
set -euo pipefail
WORK=$1
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$WORK" "$HERE"
if grep -rq "flurry-secret-id" "$WORK/console.txt" "$WORK/local"; then
  echo "the analytics key was written out"; exit 1
fi
grep -qx "StartAnalyticsSession <16 characters>" "$WORK/local/tessarine_services.log"
grep -qx "Installed directory = $(cd "$WORK/game" && pwd)" "$WORK/console.txt" || {
  echo "no installed directory with / separators:"; grep "^Installed directory" "$WORK/console.txt"; exit 1; }
if grep -n '\\' "$WORK/console.txt"; then echo "the console shows a backslash"; exit 1; fi
if [ -e "$WORK/local/playerachievementcache.dat" ]; then echo "an achievement cache was written"; exit 1; fi
