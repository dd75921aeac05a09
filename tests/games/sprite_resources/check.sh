#!/usr/bin/env bash
# Sprites and backgrounds made while the game runs: the console lines of
# expected.txt in order, the PNG files the game saved read pixel by pixel, no
# file for the saves that had no bitmap, and the drawn frame.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$PROJECT/expected.txt" "$WORK/console.txt"
grep -q "^junk -1$\|junk -1$" "$WORK/console.txt" || { echo "junk file was not refused"; exit 1; }
for f in page_strip.png page.png game_bg.png; do
  [ ! -e "$WORK/local/$f" ] || { echo "$f was written"; exit 1; }
done
check_py "$WORK" <<'PY'
import sys
import png_pixels as png
work = sys.argv[1]
RED, GREEN, BLUE = "FF0000FF", "00FF00FF", "0000FFFF"
def check(name, size, expect):
    w, h, rows = png.read_png(f"{work}/local/{name}")
    if (w, h) != size:
        print(name, "size", w, h); sys.exit(1)
    for y in range(h):
        for x in range(w):
            if png.pixel_at(rows, x, y) != expect(x, y):
                print(name, x, y, png.pixel_at(rows, x, y), "expected", expect(x, y)); sys.exit(1)
# The copy of the game's page sprite keeps its own colours.
check("dup.png", (4, 2), lambda x, y: RED if x < 2 else BLUE)
# Frame 1 of the strip is the green cell; the strip drops the last column.
check("frame1.png", (33, 20), lambda x, y: GREEN)
check("strip_out.png", (99, 20), lambda x, y: [RED, GREEN, BLUE][x // 33])
check("colour.png", (8, 4), lambda x, y: "0A141EFF")
check("game_copy.png", (8, 8), lambda x, y: "0080FFFF")
w, h, rows = png.read_png(f"{work}/screenshot.png")
for (x, y, want) in [(12, 11, "0A141EFF"), (110, 20, "0080FFFF"), (215, 20, BLUE), (5, 5, "000000FF"),
                     (334, 20, "000000FF"), (310, 44, "000000FF")]:
    if png.pixel_at(rows, x, y) != want:
        print("screen", x, y, png.pixel_at(rows, x, y), "expected", want); sys.exit(1)
# The vector square drawn with its origin (16, 8) at (316, 18) covers the 32
# pixels from (300, 10); its colour passes the colour transform (255 x 255 /
# 256 = 254).
for (x, y) in [(301, 11), (330, 40)]:
    got = png.pixel_at(rows, x, y)
    if int(got[0:2], 16) < 0xFC or got[2:6] != "0000":
        print("screen", x, y, got, "expected red"); sys.exit(1)
PY
