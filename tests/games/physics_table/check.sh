#!/usr/bin/env bash
# World, fixture, body and joint builtins from game code: every line of the
# table ("name expected got") must read as expected, in order; the bodies
# drawn by physics_draw_debug in the last frame are outlines in the drawing
# colour, with the distance joint between two of them (a rope joint is not
# drawn), at the positions the world's final scale gives.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
. "$HERE/../check_lib.sh" "$1"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
RED, BLACK = "FF0000FF", "000000FF"
bad = 0
# Lines and outlines on whole coordinates may take the pixel on either side.
for x, y, what in [(160, 115, "box's top edge"), (155, 120, "box's left edge"),
                   (220, 120, "circle's right side"), (210, 110, "circle's top"),
                   (185, 120, "distance joint between the two"),
                   (300, 145, "first rope body's top edge"), (350, 145, "second rope body's top edge")]:
    near = [png.pixel_at(rows, x + dx, y + dy) for dx in (-1, 0) for dy in (-1, 0)]
    if RED not in near:
        print("physics_draw_debug: %s missing near (%d, %d): %s" % (what, x, y, near)); bad += 1
for x, y, what in [(160, 120, "inside the box"), (210, 120, "inside the circle"),
                   (320, 240, "where the box was before the scale changed"),
                   (185, 130, "below the joint")]:
    if png.pixel_at(rows, x, y) != BLACK:
        print("physics_draw_debug: %s at (%d, %d): %s" % (what, x, y, png.pixel_at(rows, x, y))); bad += 1
# A rope joint is not drawn: nothing on either side of the line between
# its anchors.
near = [png.pixel_at(rows, 325 + dx, 150 + dy) for dx in (-1, 0) for dy in (-1, 0)]
if near != [BLACK] * 4:
    print("physics_draw_debug: a line between the rope's bodies near (325, 150): %s" % near); bad += 1
sys.exit(1 if bad else 0)
PY
