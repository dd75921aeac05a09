#!/usr/bin/env bash
# show_debug_overlay(true) writes the frame-rate line over the top-left of the
# frame, white text with a black outline on the room's blue: "NNfps" from
# x 0, then two tabs that take the pen to the 64-pixel column (the second
# tab, already on a column, stays), where "(" of the texture-change and
# batch-flush counters begins. The bars lie below, from y 10.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
def at(x, y):
    return png.pixel_at(rows, x, y)
WHITE, BLACK, BLUE = "FFFFFFFF", "000000FF", "204080FF"
def pixels(x0, x1, y0, y1):
    return [at(x, y) for x in range(x0, x1) for y in range(y0, y1)]
problems = []
fps = pixels(0, 40, 1, 9)
if fps.count(WHITE) < 20 or fps.count(BLACK) < 20:
    problems.append("no white-on-black text at the top left: %d white, %d black" % (fps.count(WHITE), fps.count(BLACK)))
gap = set(pixels(46, 63, 0, 10))
if gap != {BLUE}:
    problems.append("something between the rate and the tab column: %s" % sorted(gap))
if pixels(64, 70, 1, 9).count(WHITE) < 5:
    problems.append("no '(' at the 64-pixel column")
if set(pixels(150, 199, 0, 8)) != {BLUE}:
    problems.append("text past the counters: %s" % sorted(set(pixels(150, 199, 0, 8))))
if at(1, 15) == BLUE or at(1, 40) != BLUE:
    problems.append("the bars are not below the text: %s %s" % (at(1, 15), at(1, 40)))
if problems:
    print("\n".join(problems)); sys.exit(1)
PY
