#!/usr/bin/env bash
# Numbers past the 32-bit range as ids and sizes: the first run shows that
# the builtins refuse them (expected.txt); a second run writes a variable of
# the instance o + 2^32, which is no instance: the game ends with the error,
# in every code form, and instance o keeps its variable unwritten.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../check_lib.sh" "$1"
python3 "$HERE/../world_check.py" "$WORK" "$HERE"
play_case target
[ "$CODE" = 255 ] || { echo "target: exit code $CODE, not 255"; cat "$RUN/console.txt"; exit 1; }
grep -qF "Unable to find any instance for object index '2147483647'" "$RUN/console.txt" ||
  { echo "target: no error"; cat "$RUN/console.txt"; exit 1; }
if grep -q "^not reached$" "$RUN/console.txt"; then echo "target: the code went on"; exit 1; fi
