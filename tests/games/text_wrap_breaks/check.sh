#!/usr/bin/env bash
# Breaks in wrapped text after a word wider than the wrap width: measured by
# game code (console lines) and drawn (pixels of the last frame).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$(dirname "$0")/expected.txt" "$WORK/console.txt"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
bad = 0
# BB on the second line (rows 19 to 37 below the top), under the first two
# letters; nothing after the twelve letters of the first line.
for y0, what in ((10, "draw_text_ext"), (60, "draw_text_ext_transformed"), (110, "draw_text_ext_colour"),
                 (160, "draw_text_ext_transformed_colour")):
    if not png.lit(rows, 10, 30, y0 + 19, y0 + 38):
        print("%s: no second line" % what); bad += 1
    if png.lit(rows, 130, 160, y0, y0 + 19):
        print("%s: BB still follows the first line" % what); bad += 1
# The CJK line breaks at its hash: a second line under the first.
if not png.lit(rows, 200, 240, 10 + 19, 10 + 50):
    print("cjk: no second line"); bad += 1
sys.exit(1 if bad else 0)
PY
