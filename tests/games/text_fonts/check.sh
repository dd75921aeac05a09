#!/usr/bin/env bash
# Fonts of the game file, sprite fonts and file fonts, measured by game code
# (console lines) and drawn (pixels of the last frame).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$(dirname "$0")/expected.txt" "$WORK/console.txt"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
RED, BLACK, BLUE, WHITE = "FF0000FF", "000000FF", "0000FFFF", "FFFFFFFF"
cases = [
    (101, 101, RED, "block from the pen, top-left"),
    (108, 117, RED, "block, bottom-right"),
    (98, 110, BLACK, "nothing left of the pen (the edge half-pixel aside)"),
    (105, 98, BLACK, "nothing above the pen"),
    (295, 110, RED, "right-aligned block"),
    (301, 110, BLACK, "right-aligned block ends at x"),
    (288, 110, BLACK, "right-aligned block starts at x - 10"),
    (515, 110, RED, "second block follows the first"),
    (521, 110, BLACK, "a character without a glyph takes no room"),
    (505, 140, RED, "a block before a four-byte character"),
    (515, 140, RED, "the block after a four-byte character"),
    (515, 170, RED, "the block after a character that reads as 0"),
    (395, 303, RED, "plain centred: offset -5"),
    (405, 303, RED, "plain centred: last column"),
    (394, 303, BLACK, "plain centred: nothing before"),
    (406, 303, BLACK, "plain centred: nothing after"),
    (394, 323, RED, "transformed centred: offset -5.5"),
    (405, 323, BLACK, "transformed centred: ends at 405.5"),
    (105, 410, RED, "file font block"),
    (105, 155, RED, "wrapped text, first line"),
    (105, 175, RED, "wrapped text, second line"),
    (125, 155, BLACK, "wrapped text: the third block went to the next line"),
    (705, 92, RED, "middle alignment: the block starts 9 pixels up"),
    (705, 112, BLACK, "middle alignment: and ends 9 pixels early"),
    (655, 410, "00FF00FF", "draw_text_ext_colour"),
    (715, 430, BLUE, "draw_text_ext_transformed_colour at scale 2"),
    (299, 463, BLACK, "proportional sprite font: nothing before the pen"),
    (300, 463, WHITE, "proportional: a's drawn part starts at the pen"),
    (302, 463, WHITE, "proportional: a is 3 wide"),
    (303, 463, BLACK, "proportional: the separation after a"),
    (304, 463, WHITE, "proportional: b starts at pen + 4"),
    (311, 463, WHITE, "proportional: b is 8 wide"),
    (312, 463, BLACK, "proportional: the separation after b"),
    (313, 463, WHITE, "proportional: c at pen + 13"),
    (314, 463, BLACK, "proportional: c is 1 wide"),
]
bad = 0
for x, y, want, what in cases:
    got = png.pixel_at(rows, x, y)
    if got != want:
        print("(%d, %d): %s, want %s: %s" % (x, y, got, want, what)); bad += 1
# Four colours spread over the whole line: red turns to blue from left to right.
left, right = png.pixel_at(rows, 601, 310), png.pixel_at(rows, 618, 310)
if not (int(left[0:2], 16) > 0xC0 and int(left[4:6], 16) < 0x40 and int(right[4:6], 16) > 0xC0 and int(right[0:2], 16) < 0x40):
    print("four colours: left %s should be red, right %s blue" % (left, right)); bad += 1
# The underscore of the 12-pixel packed font is drawn.
if all(png.pixel_at(rows, x, y) == BLACK for y in range(340, 360) for x in range(148, 160)):
    print("the underscore of fnt_sans was not drawn"); bad += 1
# The number and its text form draw the same pixels.
a = [png.pixel_at(rows, x, y) for y in range(200, 220) for x in range(100, 150)]
b = [png.pixel_at(rows, x, y) for y in range(240, 260) for x in range(100, 150)]
if a != b:
    print("draw_text of 1.5 differs from \"1.50\""); bad += 1
if all(p == BLACK for p in a):
    print("draw_text of 1.5 drew nothing"); bad += 1
sys.exit(1 if bad else 0)
PY
