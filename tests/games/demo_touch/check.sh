#!/usr/bin/env bash
# The demo played with a finger: it goes down at x = 600, slides to x = 250 and
# stays there. The ship follows it (left alone it would have swept to about
# x = 690): in the last frame the ship's cyan pixels sit around x = 250.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
xs = [x for y in range(380, h) for x in range(w) if png.pixel_at(rows, x, y) == "00E6E6FF"]
if not xs:
    print("no ship in the last frame"); sys.exit(1)
mean = sum(xs) / len(xs)
if abs(mean - 250) > 12:
    print("the ship is at x = %.1f, not at the finger (250)" % mean); sys.exit(1)
PY
