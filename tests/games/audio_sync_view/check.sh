#!/usr/bin/env bash
# A playing sync group of one Ogg sound shown by audio_sync_group_debug: the
# last frame has the view's heading in white at (10, 100), the source's
# queued buffers as white boxes two overlay lines lower, and two lines below
# them the sound's channel row in green (playing, audible).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
def at(x, y):
    return png.pixel_at(rows, x, y)
def count(colour, x0, x1, y0, y1):
    return png.count_colour(rows, colour, x0, x1, y0, y1)
problems = []
if count("FFFFFFFF", 10, 240, 101, 109) < 100:
    problems.append("no heading at (10, 100)")
if count("FFFFFFFF", 11, 110, 124, 136) < 600:
    problems.append("no white buffer box at (10, 124)")
if count("00FF00FF", 10, 400, 149, 157) < 100:
    problems.append("no green channel row at (10, 148)")
if count("FFFFFFFF", 10, 400, 140, 147) != 0:
    problems.append("something between the boxes and the channel row")
if problems:
    print("\n".join(problems)); sys.exit(1)
PY
