#!/usr/bin/env bash
# Textures freed while what was drawn with them still waits to be drawn: a
# surface, a sprite, a background, a sprite under a vertex buffer and one
# under a model, each freed right after it is drawn and followed by a yellow
# square, show in their own colours and the squares in yellow; a sprite taken
# from the screen, drawn on a surface and freed with it in a step leaves later
# frames whole (screenshot of the last frame).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
YELLOW, ROOM = (255, 255, 0), (64, 64, 64)
cases = [(16, 16, ROOM, "the room")]
for x, colour, what in ((200, (0, 0, 255), "surface"), (300, (0, 255, 0), "sprite"),
                        (400, (255, 0, 255), "background"), (600, (0, 255, 255), "vertex buffer"),
                        (700, (255, 160, 64), "model")):
    cases.append((x + 16, 116, colour, "the freed " + what))
    cases.append((x + 16, 216, YELLOW, "the square after the freed " + what))
sys.exit(1 if png.mismatches(rows, cases) else 0)
PY
