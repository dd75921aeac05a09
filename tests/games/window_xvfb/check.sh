#!/usr/bin/env bash
# The window host opens its window on the virtual display, plays the frames
# and ends with exit code 0; the game's window colour (blue) is what it
# presented, upright in landscape.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
grep -qx "Entering main loop." "$WORK/console.txt" || { echo "the game did not run"; cat "$WORK/console.txt"; exit 1; }
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
counts = png.colour_counts(rows)
if (w, h) != (800, 480) or counts != {"0000FFFF": w * h}:
    print("screenshot", w, h, counts); sys.exit(1)
PY
