#!/usr/bin/env bash
# Tiles of the current room from game code: every line of the table
# ("name expected got") must read as expected, in order, and the run ends
# with exit 0; the tiles it leaves are drawn by the room as the setters and
# layer operations made them (region, scale, blend, alpha, visibility,
# position, background, shifted and re-depthed layers); a tile whose
# background names nothing draws nothing.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
. "$HERE/../check_lib.sh" "$1"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
BLACK, RED, GREEN, BLUE, YELLOW = "000000FF", "FF0000FF", "00FF00FF", "0000FFFF", "FFFF00FF"
cases = [
    (120, 120, GREEN, "tile_set_region: the top right quarter, scaled"),
    (145, 120, BLACK, "tile_set_scale: 40 pixels wide"),
    (220, 120, YELLOW, "tile_set_blend: white blended yellow"),
    (320, 120, BLACK, "tile_set_alpha 0"),
    (420, 120, BLACK, "tile_set_visible 0"),
    (520, 120, BLACK, "tile_set_position: gone from its first place"),
    (520, 220, RED, "tile_set_position: at its new place"),
    (620, 120, BLUE, "tile_set_background: a quarter of the other background"),
    (720, 120, BLACK, "tile_layer_shift: gone from its first place"),
    (720, 220, RED, "tile_layer_shift: moved down 100"),
    (120, 320, RED, "tile_layer_show, then tile_layer_depth out of the hidden layer"),
    (220, 320, BLACK, "tile_set_background to a missing background"),
    (320, 320, BLACK, "tile_set_background to -1"),
]
lines = png.exact_mismatches(rows, cases)
for line in lines:
    print(line)
bad = len(lines)
sys.exit(1 if bad else 0)
PY
