#!/usr/bin/env bash
# The demo game played for 900 frames: the ship's bullets hit six rocks (the
# score on the console), the game goes on to its second room, and the last
# frame shows that room: its sand background, its stone tiles, the ship, the
# gems and the score drawn in white with the game's font.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
check_py "$WORK/screenshot.png" "$WORK/console.txt" <<'PY'
import sys
import png_pixels as png
from console_check import first_missing, read_console
want = ["Demo: the field. Shoot the rocks!"] + ["Score: %d" % i for i in range(1, 7)] + ["Demo: the beach. Well done!"]
got = read_console(sys.argv[2])
missing = first_missing(want, got)
if missing is not None:
    print("missing from console (in order):", missing); sys.exit(1)
w, h, rows = png.read_png(sys.argv[1])
counts = png.colour_counts(rows)
need = {"C8B478FF": 100000, "8C8C96FF": 2000, "00E6E6FF": 50, "F03CC8FF": 100}  # sand, stone, ship, gem
bad = [(c, counts.get(c, 0), n) for c, n in need.items() if counts.get(c, 0) < n]
if (w, h) != (800, 480) or bad:
    print("screenshot", w, h, "too few pixels (colour, got, want):", bad); sys.exit(1)
# "Score: 6" below the wall at (16, 40): white glyphs over the sand, nothing
# white beyond the text.
score = sum(1 for y in range(40, 64) for x in range(16, 130) if png.pixel_at(rows, x, y) == "FFFFFFFF")
beyond = sum(1 for y in range(40, 64) for x in range(140, 240) if png.pixel_at(rows, x, y) == "FFFFFFFF")
if score < 150 or beyond != 0:
    print("score text: %d white pixels where it stands, %d beyond it" % (score, beyond)); sys.exit(1)
PY
