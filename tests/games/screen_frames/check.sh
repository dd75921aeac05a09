#!/usr/bin/env bash
# Eight frames of a room that is not cleared, so each frame's square stays on
# the application surface, with a GUI drawing on frames 3 and 8 only. Step
# events read the screen and the application surface as the frame before left
# them (console); the last frame shows every square, the GUI drawing over the
# room, and the application surface drawn small on the GUI layer without the
# GUI drawing (screenshot).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../check_lib.sh" "$1"
python3 "$HERE/../world_check.py" "$1" "$HERE"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
if (w, h) != (800, 480):
    print("screenshot size", w, h); sys.exit(1)
# Where nothing was drawn the screenshot is opaque black, as the player sees it.
WHITE, BLUE, NONE = "FFFFFFFF", "0000FFFF", "000000FF"
cases = [(20 * f + 5, 105, WHITE, "frame %d's square" % f) for f in range(1, 9)]
cases += [(10 * f + 2, 292, WHITE, "frame %d's square, drawn small" % f) for f in range(1, 9)]
cases += [
    (195, 105, NONE, "no square after the last frame's"),
    (610, 310, BLUE, "the GUI drawing"),
    (305, 395, NONE, "the application surface holds no GUI drawing"),
]
bad = 0
for x, y, want, what in cases:
    got = png.pixel_at(rows, x, y)
    if got != want:
        print("screen (%d, %d): %s, want %s: %s" % (x, y, got, want, what)); bad += 1
sys.exit(1 if bad else 0)
PY
