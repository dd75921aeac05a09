#!/usr/bin/env bash
# 20,000 instances of one 4 x 4 red sprite in one room, all drawn in the same
# frame: the first created at (10, 10), the last at (700, 400), the others at
# (400, 240). One frame is played: the one in which the batcher first has to
# make room for so many quads. Every one of them reaches the screen, the first
# as well as the last, and nothing else is drawn over the grey room.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
if (w, h) != (800, 480):
    print("screenshot size", w, h); sys.exit(1)
GREY, RED = "404040FF", "FF0000FF"
cases = [
    (10, 10, RED, "the first dot"), (13, 13, RED, "the first dot's far corner"),
    (700, 400, RED, "the last dot"), (703, 403, RED, "the last dot's far corner"),
    (400, 240, RED, "the shared place"),
    (14, 10, GREY, "beside the first dot"), (700, 404, GREY, "below the last dot"),
]
bad = 0
for x, y, want, what in cases:
    got = png.pixel_at(rows, x, y)
    if got != want:
        print("(%d, %d): %s, want %s: %s" % (x, y, got, want, what)); bad += 1
counts = png.colour_counts(rows)
if counts != {GREY: w * h - 48, RED: 48}:
    print("colours", counts); bad += 1
sys.exit(1 if bad else 0)
PY
