#!/usr/bin/env bash
# The snapping of tiny results of the maths builtins at its boundary: every
# line of the table ("name value") must read as expected, in order, and the
# game ends by itself with exit 0.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
