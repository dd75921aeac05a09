#!/usr/bin/env bash
# Passes whose events make instances (room and game start and end, animation
# end, drawing, position_destroy and position_change): every pass ends, and
# reaches only what existed when it began.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
