#!/usr/bin/env bash
# A game saved mid-level and loaded gives back every global it saved, those
# named like built-in variables too, and writes the right score on.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../console_check.py" "$HERE/expected.txt" "$1/console.txt"
if grep -q "failed to find variable\|did not happen" "$1/console.txt"; then
  grep "failed to find variable\|did not happen" "$1/console.txt"
  exit 1
fi
