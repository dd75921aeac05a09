#!/usr/bin/env bash
# A 320 x 240 GUI layer on a 640 x 480 game kept in its aspect on the
# 800 x 480 screen: the GUI layer spans the picture between the bars at twice
# its size. Its top left mark lies at the picture's corner and its centred
# mark at the screen's centre; the shown virtual key is drawn where a finger
# presses it, and fingers map onto the GUI layer from the picture's corner
# (console).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../check_lib.sh" "$1"
python3 "$HERE/../world_check.py" "$1" "$HERE"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
RED, LIME, WHITE, ROOM, BAR = (255, 0, 0), (0, 255, 0), (255, 255, 255), (64, 64, 64), (0, 0, 0)
cases = [
    (81, 1, RED, "the top left mark at the picture's corner"),
    (87, 7, RED, "the top left mark's far corner"),
    (89, 9, ROOM, "the room beside the top left mark"),
    (5, 5, BAR, "the left bar holds no mark"),
    (397, 237, LIME, "the centred mark"),
    (401, 241, LIME, "the centred mark's far corner"),
    (394, 234, ROOM, "the room beside the centred mark"),
    (403, 243, ROOM, "the room beside the centred mark"),
    (282, 202, WHITE, "the virtual key"),
    (317, 217, WHITE, "the virtual key"),
    (277, 210, ROOM, "left of the virtual key"),
]
sys.exit(1 if png.mismatches(rows, cases) else 0)
PY
