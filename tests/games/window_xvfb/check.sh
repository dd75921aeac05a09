#!/usr/bin/env bash
# The window host opens its window on the virtual display, plays the frames
# and ends with exit code 0; the game's window colour (blue) is what it
# presented, upright in landscape.
set -euo pipefail
WORK=$1
HERE=$(cd "$(dirname "$0")" && pwd)
code=$(cat "$WORK/exit_code")
if [ "$code" != 0 ]; then
  echo "exit code $code"; cat "$WORK/console.txt"; exit 1
fi
grep -qx "Entering main loop." "$WORK/console.txt" || { echo "the game did not run"; cat "$WORK/console.txt"; exit 1; }
python3 - "$HERE/../png_pixels.py" "$WORK/screenshot.png" <<'PY'
import importlib.util, sys
spec = importlib.util.spec_from_file_location("png_pixels", sys.argv[1])
png = importlib.util.module_from_spec(spec); spec.loader.exec_module(png)
w, h, rows = png.read_png(sys.argv[2])
counts = png.colour_counts(rows)
if (w, h) != (800, 480) or counts != {"0000FFFF": w * h}:
    print("screenshot", w, h, counts); sys.exit(1)
PY
