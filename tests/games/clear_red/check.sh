#!/usr/bin/env bash
# The window colour of the game's options (red) is what the device clears the
# screen to: the run ends with exit code 0, "GR_D3D_Init()" follows "Init
# Graphics" on the console, and the screenshot is opaque red everywhere,
# upright in landscape (800 x 480).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
grep -A1 -x "Init Graphics" "$WORK/console.txt" | grep -qx "GR_D3D_Init()" || {
  echo "GR_D3D_Init() does not follow Init Graphics"; cat "$WORK/console.txt"; exit 1; }
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
counts = png.colour_counts(rows)
if (w, h) != (800, 480) or counts != {"FF0000FF": w * h}:
    print("screenshot", w, h, counts); sys.exit(1)
PY
