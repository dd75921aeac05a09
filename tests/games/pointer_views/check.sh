#!/usr/bin/env bash
# Two fingers on a room of two views whose ports (640 x 480 together) are
# drawn scaled onto the 800 x 480 application surface: view 0 shows room
# (1000, 0) to (1160, 240) on screen 0 to 400, view 1 room (0, 0) to
# (160, 240) on screen 400 to 800. Every event of a step, drawing or not,
# maps the fingers to the room points drawn under them; then the same in a
# room of 1000 x 600 without views, drawn over the whole screen.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
