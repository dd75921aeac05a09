#!/usr/bin/env bash
# With "-debug" the overlay switch 2 is on: the frame-time bars lie over the
# top of the last frame, from y 10 to 20 with white ticks from y 8 at every
# quarter of the width; the shutdown prints the frame-rate statistics, which
# count no frame before the 102nd: after fewer frames it says so, without the
# figures' starting values.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
grep -A1 -x "minFPS, maxFPS, avgFPS" "$WORK/console.txt" |
  grep -qx "none measured (frames from the 102nd on are counted)" || {
  echo "no statistics"; cat "$WORK/console.txt"; exit 1; }
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
def at(x, y):
    return png.pixel_at(rows, x, y)
problems = []
# A line at x covers the pixel column x or x - 1.
for x in (200, 400, 600):
    if "FFFFFFFF" not in (at(x - 1, 9), at(x, 9)):
        problems.append("no white tick at %d: %s %s" % (x, at(x - 1, 9), at(x, 9)))
# The bars: coloured pixels on the rows 10 to 19 at the left, black below
# them and above them right of the frame-rate line (whose digits at the top
# left vary with the machine's speed).
if at(1, 15) == "000000FF":
    problems.append("no bar at (1, 15)")
if at(1, 25) != "000000FF" or at(700, 5) != "000000FF":
    problems.append("something beside the bars: %s %s" % (at(700, 5), at(1, 25)))
if problems:
    print("\n".join(problems)); sys.exit(1)
PY
