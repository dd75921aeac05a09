#!/usr/bin/env bash
# The window colour of the game's options (red) is what the device clears the
# screen to: the run ends with exit code 0, "GR_D3D_Init()" follows "Init
# Graphics" on the console, and the screenshot is opaque red everywhere,
# upright in landscape (800 x 480).
set -euo pipefail
WORK=$1
HERE=$(cd "$(dirname "$0")" && pwd)
code=$(cat "$WORK/exit_code")
if [ "$code" != 0 ]; then
  echo "exit code $code"; cat "$WORK/console.txt"; exit 1
fi
grep -A1 -x "Init Graphics" "$WORK/console.txt" | grep -qx "GR_D3D_Init()" || {
  echo "GR_D3D_Init() does not follow Init Graphics"; cat "$WORK/console.txt"; exit 1; }
python3 - "$HERE/../png_pixels.py" "$WORK/screenshot.png" <<'PY'
import importlib.util, sys
spec = importlib.util.spec_from_file_location("png_pixels", sys.argv[1])
png = importlib.util.module_from_spec(spec); spec.loader.exec_module(png)
w, h, rows = png.read_png(sys.argv[2])
counts = png.colour_counts(rows)
if (w, h) != (800, 480) or counts != {"FF0000FF": w * h}:
    print("screenshot", w, h, counts); sys.exit(1)
PY
