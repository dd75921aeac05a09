#!/usr/bin/env bash
# Display and window builtins from game code, headless: every line of the
# table ("name expected got") must read as expected, in order, and the game
# ends by itself with exit 0.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
