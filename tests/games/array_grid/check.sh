#!/usr/bin/env bash
# The grid's lines, then the run ends with the index error of a[-1, 0] = 9
# (the variable ids in its text differ between the two code forms).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
if grep -qx "not reached" "$1/console.txt"; then echo "ran past the error"; exit 1; fi
grep -q '^Pop :: Execution Error - Variable Index \[-1,0\] out of range \[40,-1\] - -7\.a(' "$1/console.txt" ||
  { echo "no index error for a[-1, 0]"; exit 1; }
python3 "$HERE/../world_check.py" "$1" "$HERE"
