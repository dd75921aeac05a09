#!/usr/bin/env bash
# The particle actions as game code sees them (console), and effects seen by
# the player: explosions made every step at the centres of two 32 x 32 blue
# blocks cover the block at (200, 200) (drawn above the instances) and leave
# the block at (600, 200) whole (drawn below them) while they show around it.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$GAMES/actions_particles/expected.txt" "$WORK/console.txt"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
if (w, h) != (800, 480):
    print("screenshot size", w, h); sys.exit(1)
BLUE = "0000FFFF"
# The inner 28 x 28 pixels of a block, away from the rectangle's edges.
def block(x0, y0):
    return [png.pixel_at(rows, x, y) for y in range(y0 + 2, y0 + 30) for x in range(x0 + 2, x0 + 30)]
def around(x0, y0, gap):
    return [png.pixel_at(rows, x, y) for y in range(y0 - gap, y0 + 32 + gap) for x in range(x0 - gap, x0 + 32 + gap)
            if not (x0 <= x < x0 + 32 and y0 <= y < y0 + 32)]
bad = 0
covered = sum(p != BLUE for p in block(200, 200))
if covered < 784 * 9 // 10:
    print("the effect above the instances covers only %d of 784 pixels of the block" % covered); bad += 1
shown = sum(p != BLUE for p in block(600, 200))
if shown != 0:
    print("the effect below the instances shows on %d pixels of the block" % shown); bad += 1
ring = around(600, 200, 6)
red = sum(int(p[0:2], 16) >= 0x20 for p in ring)
if red < len(ring) // 2:
    print("only %d of %d pixels around the lower block show the effect" % (red, len(ring))); bad += 1
sys.exit(1 if bad else 0)
PY
