#!/usr/bin/env bash
# A 640 x 480 game stretched over the 800 x 480 screen (keep_aspect off): the
# GUI layer is the whole screen, 800 x 480 at its scale. Its top left mark
# lies at the screen's corner and the mark centred on the GUI size at the
# screen's centre; a finger maps onto the GUI layer unscaled (console).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../check_lib.sh" "$1"
python3 "$HERE/../world_check.py" "$1" "$HERE"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
RED, LIME, ROOM = (255, 0, 0), (0, 255, 0), (64, 64, 64)
cases = [
    (2, 2, RED, "the top left mark at the screen's corner"),
    (8, 8, RED, "the top left mark's far corner"),
    (10, 10, ROOM, "the room beside the top left mark"),
    (396, 236, LIME, "the centred mark"),
    (402, 242, LIME, "the centred mark's far corner"),
    (394, 234, ROOM, "the room beside the centred mark"),
    (404, 244, ROOM, "the room beside the centred mark"),
]
sys.exit(1 if png.mismatches(rows, cases) else 0)
PY
