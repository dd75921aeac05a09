#!/usr/bin/env bash
# 3D primitive lists and solids drawn by game code in 3D mode: a long strip
# and fan continue across their list limits without gaps, a triangle list
# beyond 999 vertices starts its next list with whole triangles, the solids
# fill their outlines, and the built-in shaders light and fog them; the
# texture and normal forms of d3d_vertex take only the position. The low
# bit of a vertex's red tells whether it follows the drawing colour (clear)
# or has its own (set), so red may be one off.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
WHITE, GREEN, RED, YELLOW, MAGENTA, CYAN, GREY, BLACK = (
    "FFFFFFFF", "00FF00FF", "FF0000FF", "FFFF00FF", "FF00FFFF", "00FFFFFF", "808080FF", "000000FF")
cases = [
    (40, 400, GREEN, "the triangle after 999 list vertices"),
    (110, 460, BLACK, "outside it"),
    (600, 100, RED, "fan centre"),
    (650, 100, RED, "fan, right"),
    (600, 150, RED, "fan, below"),
    (550, 100, RED, "fan, left (after its continuations)"),
    (600, 50, RED, "fan, above"),
    (60, 60, YELLOW, "block"),
    (180, 60, MAGENTA, "floor"),
    (290, 60, CYAN, "cylinder centre"),
    (255, 25, BLACK, "outside the cylinder's round"),
    (400, 60, GREY, "ellipsoid centre"),
    (180, 200, WHITE, "block lit by an enabled light"),
    (290, 200, BLACK, "block under a disabled light, black ambient"),
    (400, 200, RED, "block in full fog"),
    (530, 420, RED, "d3d_vertex_texture: its u and v are not read"),
    (630, 420, GREY, "d3d_vertex_normal: its normal is not read"),
]
for x in range(5, 800, 10):
    cases.append((x, 320, WHITE, "strip band"))
def close(got, want):
    return all(abs(int(got[i:i + 2], 16) - int(want[i:i + 2], 16)) <= 1 for i in range(0, 8, 2))
bad = 0
for x, y, want, what in cases:
    got = png.pixel_at(rows, x, y)
    if not close(got, want):
        print("(%d, %d): %s, want %s: %s" % (x, y, got, want, what)); bad += 1
sys.exit(1 if bad else 0)
PY
