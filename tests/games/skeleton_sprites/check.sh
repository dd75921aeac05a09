#!/usr/bin/env bash
# Sprites added at run time from a vector file and a skeleton file (with its
# atlas and page image): the red square of 640 units is a 32 x 32 sprite of
# one frame and draws 32 pixels wide, tiled at scale 0 it draws nothing; the
# skeleton has 2147483647 frames, its 1 s animation 30 frames at room speed
# 30, and an instance with it draws its regions at its place (a white box, a
# slot tinted red, and an attachment made from frame 7 of a 3-frame sprite,
# which is the green frame 1); draw_skeleton_time at 0.5 s poses frame 15 and
# a negative x scale mirrors the skeleton. Collisions use the bounding-box
# polygon: a rectangle wholly inside it does not collide, one crossing it does.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$(dirname "$0")/../console_check.py" "$(dirname "$0")/expected.txt" "$WORK/console.txt"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
RED, GREEN, WHITE, BLACK = (255, 0, 0), (0, 255, 0), (255, 255, 255), (0, 0, 0)
cases = [
    (25, 25, RED, "vector square"), (50, 50, RED, "vector square's far corner"), (54, 54, BLACK, "past the square"),
    (100, 300, BLACK, "nothing tiled at scale 0"),
    (205, 245, WHITE, "hero's body box"), (200, 200, GREEN, "attachment from frame 1"),
    (240, 240, RED, "tinted slot"), (220, 240, BLACK, "between the boxes"),
    (422, 240, WHITE, "walk at frame 15"), (402, 240, BLACK, "left of the walked box"),
    (560, 400, RED, "mirrored tint"), (640, 400, BLACK, "nothing right when mirrored"),
    (600, 400, WHITE, "mirrored body"),
]
sys.exit(1 if png.mismatches(rows, cases) else 0)
PY
