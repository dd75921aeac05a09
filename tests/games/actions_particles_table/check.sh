#!/usr/bin/env bash
# The particle-type actions from game code, seen in the pixels of the action
# particle system drawn into a surface: every line of the table ("name
# expected got") must read as expected, in order, and the game ends by
# itself with exit 0.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
