#!/usr/bin/env bash
# Game shaders from the SHDR chunk and from two files: a shader without blobs
# for this target is announced and not compiled; uniforms are found by name
# and set by shader_set_uniform_f (and its array form) before drawing; a
# wrong argument count is reported; shader_reset draws with the drawing
# colour again. Matrices reach a shader of kind 1 transposed (a column-major
# block reads them), any other kind as written (a row_major block).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$(dirname "$0")/../console_check.py" "$(dirname "$0")/expected.txt" "$WORK/console.txt"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
cases = [
    (100, 100, "00FF00FF", "packed shader, uniform set to green"),
    (400, 100, "0000FFFF", "kv_shader_load shader, uniform set to blue"),
    (100, 350, "FFFF00FF", "array form sets yellow"),
    (700, 100, "FFFFFFFF", "after shader_reset the drawing colour"),
    (250, 100, "000000FF", "cleared between the rectangles"),
]
bad = 0
for x, y, want, what in cases:
    got = png.pixel_at(rows, x, y)
    if got != want:
        print("(%d, %d): %s, want %s: %s" % (x, y, got, want, what)); bad += 1
sys.exit(1 if bad else 0)
PY
