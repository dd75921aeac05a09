#!/usr/bin/env bash
# Surfaces from game code: ids, sizes and their limits, nine nested targets,
# pixels read back, a target resized, copies, a buffer filled from a surface, texture ids,
# transitions, sprite textures and a target left set in a draw event
# (console); a sprite's texture and UVs on a primitive and surfaces drawn four
# ways into the application surface (screenshot); surface and screen PNG files
# in the local folder, part of a surface transparent beyond its edge and the
# screen opaque.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../check_lib.sh" "$1"
python3 "$HERE/../world_check.py" "$1" "$HERE"
for gone in x.png outside.png none.png; do
  [ ! -e "$WORK/local/$gone" ] || { echo "$gone was written"; exit 1; }
done
check_py "$WORK" <<'PY'
import os, sys
import png_pixels as png
work = sys.argv[1]
RED, BLUE, CLEAR = "FF0000FF", "0000FFFF", "00000000"
bad = 0
def expect(path, size, cases):
    global bad
    w, h, rows = png.read_png(os.path.join(work, path))
    if (w, h) != size:
        print(path, "size", w, h, "want", size); bad += 1; return
    for x, y, want, what in cases:
        got = png.pixel_at(rows, x, y)
        if got != want:
            print("%s (%d, %d): %s, want %s: %s" % (path, x, y, got, want, what)); bad += 1
expect("screenshot.png", (800, 480), [
    (5, 5, RED, "draw_clear(255)"),
    (110, 110, BLUE, "draw_surface"), (170, 110, RED, "beyond the surface"),
    (310, 105, BLUE, "stretched to 32 x 16"), (335, 105, RED, "beyond the stretch"),
    (405, 105, BLUE, "part of 10 x 10"), (415, 105, RED, "beyond the part"),
    (620, 150, BLUE, "scaled by 2"), (630, 150, RED, "beyond the scale"),
    (740, 320, "00FF00FF", "the sprite's texture and UVs on a primitive"), (790, 320, RED, "beyond it")])
expect("local/shots/blue.png", (64, 32), [(0, 0, BLUE, "whole surface"), (63, 31, BLUE, "its last pixel")])
expect("local/part.png", (10, 4), [(3, 0, BLUE, "inside the surface"), (4, 0, CLEAR, "beyond its right edge")])
expect("local/corner.png", (40, 40), [(0, 0, RED, "the screen's corner"), (39, 39, RED, "opaque")])
expect("local/screen.png", (800, 480), [(110, 110, BLUE, "the screen")])
sys.exit(1 if bad else 0)
PY
