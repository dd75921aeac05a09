#!/usr/bin/env bash
# Taps open the debug panel and unlock its switches, and a tap on the FPS
# switch turns it on: the last frame shows the panel (the top 100 rows
# darkened) with the runner banner centred at y 40, the game's name and
# version at y 54, "CLOSE" at the right and "FPS : ON" (not "OFF") at (10, 10).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
def at(x, y):
    return png.pixel_at(rows, x, y)
WHITE, BLUE = "FFFFFFFF", "204080FF"
def whites(x0, x1, y0, y1):
    return png.count_colour(rows, WHITE, x0, x1, y0, y1)
problems = []
# 0xC0 black over the room's (32, 64, 128): a quarter of each.
panel = rows[95][4 * 400:4 * 400 + 4]
if not (panel[0] <= 10 and panel[1] <= 18 and 28 <= panel[2] <= 34):
    problems.append("no panel at (400, 95): %s" % at(400, 95))
if at(400, 105) != BLUE:
    problems.append("the panel reaches below 100: %s" % at(400, 105))
for what, box in (("banner", (250, 550, 40, 50)), ("game line", (300, 500, 54, 64)), ("CLOSE", (720, 750, 80, 90)),
                  ("FPS : ON", (10, 58, 10, 20))):
    if whites(*box) < 20:
        problems.append("no %s text in %s" % (what, box))
# The banner is centred: its text spans both halves alike.
left, right = whites(0, 400, 40, 50), whites(400, 800, 40, 50)
if abs(left - right) > left // 3:
    problems.append("banner not centred: %d left, %d right" % (left, right))
if whites(58, 70, 10, 20) != 0:
    problems.append("'FPS : OFF' rather than 'FPS : ON'")
if problems:
    print("\n".join(problems)); sys.exit(1)
PY
