#!/usr/bin/env bash
# Line heights measured by game code (console lines) and the second line of
# drawn text one line below the first (pixels of the last frame).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$(dirname "$0")/expected.txt" "$WORK/console.txt"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
bad = 0
# Lines 19 pixels apart: an M's strokes lie in rows 3 to 15 of its line.
for x0, what in ((20, "draw_text"), (120, "draw_text_ext")):
    if not png.lit(rows, x0, x0 + 10, 24, 35):
        print("%s: the first line is missing" % what); bad += 1
    if not png.lit(rows, x0, x0 + 10, 43, 54):
        print("%s: the second line is not one line lower" % what); bad += 1
sys.exit(1 if bad else 0)
PY
