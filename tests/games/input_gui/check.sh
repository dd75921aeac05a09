#!/usr/bin/env bash
# Touches as mice and as virtual keys, the GUI size and the to-GUI mapping;
# in the last frame the shown virtual key covers its rectangle on the display
# (GUI 10..40 x 20..60 at twice the size) in white, and the key never shown
# is not drawn.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$PROJECT/expected.txt" "$WORK/console.txt"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
for x, y in [(21, 41), (50, 80), (78, 118)]:
    if png.pixel_at(rows, x, y) != "FFFFFFFF":
        print("no virtual key at", x, y, png.pixel_at(rows, x, y)); sys.exit(1)
for x, y in [(18, 80), (82, 80), (230, 230)]:
    if png.pixel_at(rows, x, y) == "FFFFFFFF":
        print("drawn outside a shown virtual key at", x, y); sys.exit(1)
PY
