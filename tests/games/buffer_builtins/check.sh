#!/usr/bin/env bash
# The buffer builtins called from code text: typed values on the alignment
# grid and round a wrap buffer, conversions, fills, digests, base64, files and
# the refused calls with their messages; the saved file is in the local folder.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
[ "$(od -An -c "$1/local/saved.bin" | tr -d ' ')" = 'abc\0' ] || { echo "saved.bin: wrong bytes"; exit 1; }
