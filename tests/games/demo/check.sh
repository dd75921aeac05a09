#!/usr/bin/env bash
# The demo game played for 900 frames: the ship's bullets hit six rocks (the
# score on the console), the game goes on to its second room, and the last
# frame shows that room: its sand background, its stone tiles, the ship and
# the gems.
set -euo pipefail
WORK=$1
HERE=$(cd "$(dirname "$0")" && pwd)
code=$(cat "$WORK/exit_code")
if [ "$code" != 0 ]; then
  echo "exit code $code"; cat "$WORK/console.txt"; exit 1
fi
python3 - "$HERE/../png_pixels.py" "$WORK/screenshot.png" "$WORK/console.txt" <<'PY'
import importlib.util, sys
want = ["Demo: the field. Shoot the rocks!"] + ["Score: %d" % i for i in range(1, 7)] + ["Demo: the beach. Well done!"]
got = [l.rstrip("\n") for l in open(sys.argv[3], encoding="utf-8", errors="replace")]
i = 0
for line in got:
    if i < len(want) and line == want[i]:
        i += 1
if i < len(want):
    print("missing from console (in order):", want[i]); sys.exit(1)
spec = importlib.util.spec_from_file_location("png_pixels", sys.argv[1])
png = importlib.util.module_from_spec(spec); spec.loader.exec_module(png)
w, h, rows = png.read_png(sys.argv[2])
counts = png.colour_counts(rows)
need = {"C8B478FF": 100000, "8C8C96FF": 2000, "00E6E6FF": 50, "F03CC8FF": 100}  # sand, stone, ship, gem
bad = [(c, counts.get(c, 0), n) for c, n in need.items() if counts.get(c, 0) < n]
if (w, h) != (800, 480) or bad:
    print("screenshot", w, h, "too few pixels (colour, got, want):", bad); sys.exit(1)
PY
