#!/usr/bin/env bash
# Shapes drawn by game code over a target cleared opaque red by draw_clear:
# a filled and an outlined rectangle, a filled circle, a thick line, triangle
# lists of 3, 2 and 5 vertices (only whole triangles are drawn, and stray
# vertices never join the next list) and a health bar at 50 in its middle
# colour over its back, and points by draw_point and as a point list. A
# missing path reports its error.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
grep -q "Trying to drawn non-existing path." "$WORK/console.txt" || {
  echo "no error for the missing path"; cat "$WORK/console.txt"; exit 1; }
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
if (w, h) != (800, 480):
    print("screenshot size", w, h); sys.exit(1)
RED, YELLOW, GREEN, BLUE, WHITE = "FF0000FF", "FFFF00FF", "00FF00FF", "0000FFFF", "FFFFFFFF"
MID = "808000FF"
cases = [
    (2, 2, RED, "draw_clear(255) is opaque red"),
    (30, 30, YELLOW, "filled rectangle inside"),
    (55, 30, RED, "filled rectangle ends at its right edge"),
    (80, 30, RED, "outlined rectangle is hollow"),
    (140, 30, GREEN, "circle centre"),
    (140, 45, GREEN, "inside the circle"),
    (122, 12, RED, "outside the circle near its box corner"),
    (230, 27, BLUE, "thick line, above its axis"),
    (230, 33, BLUE, "thick line, below its axis"),
    (230, 38, RED, "beyond the thick line's width"),
    (310, 20, WHITE, "3-vertex triangle list"),
    (350, 60, RED, "outside that triangle"),
    (410, 15, RED, "2-vertex triangle list draws nothing"),
    (410, 90, WHITE, "first triangle of a 5-vertex list"),
    (720, 390, RED, "its two stray vertices never join the next list"),
    (410, 210, WHITE, "the next list's triangle is whole"),
    (440, 250, RED, "outside it"),
    (520, 20, MID, "health bar at 50 in the middle colour"),
    (580, 20, BLUE, "health bar's back beyond the amount"),
]
bad = 0
for x, y, want, what in cases:
    got = png.pixel_at(rows, x, y)
    if got != want:
        print("(%d, %d): %s, want %s: %s" % (x, y, got, want, what)); bad += 1
# Lines on whole coordinates lie on pixel borders: the outline may take the
# pixel on either side of each edge.
for x, y, what in [(60, 30, "left edge"), (80, 10, "top edge"), (100, 30, "right edge"), (80, 50, "bottom edge")]:
    near = [png.pixel_at(rows, x + dx, y + dy) for dx in (-1, 0) for dy in (-1, 0)]
    if YELLOW not in near:
        print("outlined rectangle's %s missing near (%d, %d): %s" % (what, x, y, near)); bad += 1
# A point on whole coordinates lights one of the four pixels around it.
for x, what in [(700, "draw_point"), (720, "a point list")]:
    near = [png.pixel_at(rows, x + dx, 100 + dy) for dx in (-1, 0) for dy in (-1, 0)]
    if WHITE not in near:
        print("%s drew nothing near (%d, 100): %s" % (what, x, near)); bad += 1
if png.pixel_at(rows, 710, 100) != RED:
    print("something between the points: %s" % png.pixel_at(rows, 710, 100)); bad += 1
sys.exit(1 if bad else 0)
PY
