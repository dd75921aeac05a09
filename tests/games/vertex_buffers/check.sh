#!/usr/bin/env bash
# Vertex buffers built by game code: a 256-byte block for a small size, the
# colour written before the position completing a vertex only with it, a
# frozen quad still drawing, a 20,000-vertex strip drawn whole across the
# requests it is split into, and triangles read from a binary buffer whole
# and from an offset, and vertex bytes copied back into binary buffers
# (whole, a range, into a buffer) with their faults. Writing an element twice is reported (fatal: the game
# ends; tests/games/vertex_submit_kind reports a primitive kind of 6).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
python3 "$(dirname "$0")/../console_check.py" "$(dirname "$0")/expected.txt" "$WORK/console.txt"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
GREEN, WHITE, RED, BLUE, BLACK = "00FF00FF", "FFFFFFFF", "FF0000FF", "0000FFFF", "000000FF"
cases = [
    (100, 100, GREEN, "the frozen quad"),
    (195, 190, GREEN, "its second triangle"),
    (320, 30, RED, "the triangle copied from the buffer"),
    (470, 180, BLACK, "outside it"),
    (620, 30, BLUE, "the triangle copied from offset 36"),
    (250, 100, BLACK, "between the meshes"),
    (295, 400, BLACK, "below the strip"),
]
# The strip's band, sampled across the whole width (its first request ends
# near x 655).
for x in range(5, 800, 15):
    cases.append((x, 320, WHITE, "strip band"))
bad = 0
for x, y, want, what in cases:
    got = png.pixel_at(rows, x, y)
    if got != want:
        print("(%d, %d): %s, want %s: %s" % (x, y, got, want, what)); bad += 1
sys.exit(1 if bad else 0)
PY
