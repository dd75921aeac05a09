#!/usr/bin/env bash
# The demo game as scripts/run plays it without a display: 300 frames, still
# in its first room. The console has the room's greeting and the first hits;
# the last frame shows the field: the grass background, the stone wall and
# water tiles, the rocks still left and the ship.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
check_py "$WORK/screenshot.png" "$WORK/console.txt" <<'PY'
import sys
import png_pixels as png
from console_check import read_console
got = read_console(sys.argv[2])
for line in ["Demo: the field. Shoot the rocks!", "Score: 1"]:
    if line not in got:
        print("missing from console:", line); sys.exit(1)
if "Demo: the beach. Well done!" in got:
    print("left the first room within 300 frames"); sys.exit(1)
w, h, rows = png.read_png(sys.argv[1])
counts = png.colour_counts(rows)
# grass (two greens), stone, water, rock, ship
need = {"46963CFF": 100000, "3C8737FF": 100000, "8C8C96FF": 40000, "285AC8FF": 2000, "E68C28FF": 200, "00E6E6FF": 50}
bad = [(c, counts.get(c, 0), n) for c, n in need.items() if counts.get(c, 0) < n]
if (w, h) != (800, 480) or bad:
    print("screenshot", w, h, "too few pixels (colour, got, want):", bad); sys.exit(1)
# The wall of tiles runs along the top: stone at the top-left corner.
if png.pixel_at(rows, 5, 5) != "8C8C96FF":
    print("no stone tile at (5, 5)"); sys.exit(1)
PY
