#!/usr/bin/env bash
# Colour, draw-state and texture builtins that answer values, and actions
# that do nothing here, from game code: every line of the table ("name
# expected got") must read as expected, in order, and the game ends by itself
# with exit 0; the draw event is turned off and on.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
