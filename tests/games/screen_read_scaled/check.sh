#!/usr/bin/env bash
# A 1000 x 600 game shown at 0.8 on the 800 x 480 screen: a room without
# views, a room seen twice as large through a view, and a room drawn at 0.8
# on an application surface of 800 x 480. draw_getpixel reads the pixel drawn
# at the room position, in the step (the frame before) and on the GUI layer
# (GUI positions); screen_save_part and a sprite taken from the screen read
# the room positions draw_getpixel reads, in every room; screen_save saves
# the game's picture at its own size (console, saved files).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../check_lib.sh" "$1"
python3 "$HERE/../world_check.py" "$1" "$HERE"
check_py "$WORK/local" <<'PY'
import os, sys
import png_pixels as png
RED, LIME, ROOM = (255, 0, 0), (0, 255, 0), (64, 64, 64)
bad = 0
for name in ("rm_plain_part.png", "rm_zoom_part.png", "rm_small_part.png"):
    w, h, rows = png.read_png(os.path.join(sys.argv[1], name))
    if (w, h) != (32, 32):
        print(name, "is", w, h); bad += 1; continue
    # The saved part is the red square (its edge pixels may blend with the room).
    bad += png.mismatches(rows, [(x, y, RED, name) for x in range(1, 31) for y in range(1, 31)])
w, h, rows = png.read_png(os.path.join(sys.argv[1], "screen.png"))
if (w, h) != (1000, 600):
    print("screen.png is", w, h); sys.exit(1)
bad += png.mismatches(rows, [
    (108, 108, RED, "screen.png: the red square"),
    (415, 265, LIME, "screen.png: the lime square"),
    (95, 95, ROOM, "screen.png: the room"),
    (700, 500, ROOM, "screen.png: the room"),
    (990, 590, ROOM, "screen.png: the room's far corner"),
])
sys.exit(1 if bad else 0)
PY
