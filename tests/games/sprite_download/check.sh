#!/usr/bin/env bash
# A sprite downloaded from the game's own server on 127.0.0.1: the console
# lines in order, and its second frame (green) drawn four times as large. A
# background and a sprite the game refills while their downloads run keep what
# the game put there, and their events report a failure.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$PROJECT/expected.txt" "$WORK/console.txt"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
for (x, y, want) in [(10, 10, "00FF00FF"), (25, 17, "00FF00FF"), (26, 10, "000000FF"), (10, 18, "000000FF")]:
    if png.pixel_at(rows, x, y) != want:
        print("screen", x, y, png.pixel_at(rows, x, y), "expected", want); sys.exit(1)
PY
