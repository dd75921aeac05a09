#!/usr/bin/env bash
# In a collision event of a two-point contact the points read back, and an
# element past the last point reads 0 without ending the game; a sensor's
# contact has no points and reads 0. Outside a collision event reading a
# point still fails (the game ends with 255).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
