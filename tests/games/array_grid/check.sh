#!/usr/bin/env bash
# The grid's lines, then the run ends with the index check's error of
# a[1, -1] = 5.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
if grep -qx "not reached" "$1/console.txt"; then echo "ran past the error"; exit 1; fi
grep -qx "Array index must be +'ve" "$1/console.txt" || { echo "no index error for a[1, -1]"; exit 1; }
python3 "$HERE/../world_check.py" "$1" "$HERE"
