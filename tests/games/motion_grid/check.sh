#!/usr/bin/env bash
# Motion-planning grids from game code: paths over free cells (the walkers
# follow them: start and goal in one cell give a straight line, a forbidden
# cell beside a diagonal sends the path around it), goals outside the grid,
# cells under instances, copies into ds_grids with their errors, and the grid
# drawn in green and red.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$(dirname "$0")/expected.txt" "$WORK/console.txt"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
GREEN, RED, BLACK = "008000FF", "FF0000FF", "000000FF"
bad = 0
for x, y, want, what in [(1, 301, GREEN, "free cell"), (19, 318, GREEN, "free cell's far corner"),
                         (20, 310, RED, "forbidden cell"), (39, 318, RED, "forbidden cell's far corner"),
                         (41, 310, BLACK, "right of the grid"), (10, 322, BLACK, "below the grid")]:
    got = png.pixel_at(rows, x, y)
    if got != want:
        print("(%d, %d): %s, want %s: %s" % (x, y, got, want, what)); bad += 1
sys.exit(1 if bad else 0)
PY
