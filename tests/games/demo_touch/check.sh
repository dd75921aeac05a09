#!/usr/bin/env bash
# The demo played with a finger: it goes down at x = 600, slides to x = 250 and
# stays there. The ship follows it (left alone it would have swept to about
# x = 690): in the last frame the ship's cyan pixels sit around x = 250.
set -euo pipefail
WORK=$1
HERE=$(cd "$(dirname "$0")" && pwd)
code=$(cat "$WORK/exit_code")
if [ "$code" != 0 ]; then
  echo "exit code $code"; cat "$WORK/console.txt"; exit 1
fi
python3 - "$HERE/../png_pixels.py" "$WORK/screenshot.png" <<'PY'
import importlib.util, sys
spec = importlib.util.spec_from_file_location("png_pixels", sys.argv[1])
png = importlib.util.module_from_spec(spec); spec.loader.exec_module(png)
w, h, rows = png.read_png(sys.argv[2])
xs = [x for y in range(380, h) for x in range(w) if rows[y][x * 4:x * 4 + 4].hex().upper() == "00E6E6FF"]
if not xs:
    print("no ship in the last frame"); sys.exit(1)
mean = sum(xs) / len(xs)
if abs(mean - 250) > 12:
    print("the ship is at x = %.1f, not at the finger (250)" % mean); sys.exit(1)
PY
