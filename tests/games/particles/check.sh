#!/usr/bin/env bash
# Particle systems seen by game code and by the player. The console shows the
# indices, the two creation messages, the rounded lives, the destroyer, the
# chained changers and a burst. The screenshot shows, pixel by pixel: a size-1
# square at (10.7, 20.2) drawn at (10, 20), 64 pixels across (its square ends
# two pixels inside the quad -22..42, -12..52); a system at the blocks' depth
# over the first block and one at depth 1 under the second; a stretched
# 4-frame sprite over a life of 8 at ages 0 to 7 showing frames 0, 0, 1, 1, 2,
# 2, 3, 3; particles bounced back by a horizontal and a vertical deflector.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$GAMES/particles/expected.txt" "$WORK/console.txt"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
if (w, h) != (800, 480):
    print("screenshot size", w, h); sys.exit(1)
GREY, RED, GREEN, BLUE, YELLOW = "404040FF", "FF0000FF", "00FF00FF", "0000FFFF", "FFFF00FF"
cases = [
    (0, 0, RED, "the square reaches past the left and top edges"),
    (39, 49, RED, "the square's last full pixel"),
    (41, 30, GREY, "right of the square"),
    (30, 52, GREY, "below the square"),
    (315, 115, GREEN, "a system at the block's depth draws over it"),
    (305, 115, BLUE, "the block beside that particle"),
    (415, 115, BLUE, "a system at depth 1 draws under the block"),
    (530, 350, YELLOW, "a horizontal deflector sends the particle back left"),
    (570, 350, GREY, "where it would have gone"),
    (670, 370, YELLOW, "a vertical deflector sends the particle back down"),
    (670, 330, GREY, "where it would have gone"),
]
for k, colour in enumerate([RED, RED, GREEN, GREEN, BLUE, BLUE, YELLOW, YELLOW]):
    cases.append((103 + 20 * k, 303, colour, "stretched frame at age %d" % k))
bad = 0
for x, y, want, what in cases:
    got = png.pixel_at(rows, x, y)
    if got != want:
        print("(%d, %d): %s, want %s: %s" % (x, y, got, want, what)); bad += 1
sys.exit(1 if bad else 0)
PY
