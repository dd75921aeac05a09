#!/usr/bin/env bash
# The box of a posed skeleton follows its frame: a point the walk moved the
# bounding box onto meets it, one it left does not.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
