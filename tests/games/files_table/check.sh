#!/usr/bin/env bash
# File builtins from game code: every line of the table ("name expected got")
# must read as expected, in order; the files hold what was written, CR LF for
# the legacy line break, and the INI file keeps only the key left.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
python3 "$HERE/../files_check.py" "$1/local" <<'LIST'
legacy.txt 61620d0a6364
rewrite.dat 09
LIST
grep -q 'k2="v2"' "$1/local/t.ini" || { echo "t.ini lost k2"; cat "$1/local/t.ini"; exit 1; }
if grep -q '^k=\|^\[t\]' "$1/local/t.ini"; then echo "t.ini kept a removed key or section"; cat "$1/local/t.ini"; exit 1; fi
