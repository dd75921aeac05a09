#!/usr/bin/env bash
# Deep script calls: 3000 and 10000 nested calls give their count; a
# further run (which.txt in the local folder) nests one call more, which is
# reported with the same text in every code form and ends the game.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../check_lib.sh" "$1"
python3 "$HERE/../world_check.py" "$WORK" "$HERE"
play_case deep
[ "$CODE" = 255 ] || { echo "exit code $CODE, not 255"; tail -50 "$RUN/console.txt"; exit 1; }
grep -q "^calling 10001 deep$" "$RUN/console.txt" || { echo "the call was not made"; exit 1; }
grep -qF "DoCall :: Script calls nested more than 10000 deep" "$RUN/console.txt" ||
  { echo "no report of the nesting"; tail -50 "$RUN/console.txt"; exit 1; }
if grep -q "^not reached$" "$RUN/console.txt"; then echo "the code went on"; exit 1; fi
