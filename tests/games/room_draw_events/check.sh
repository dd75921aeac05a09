#!/usr/bin/env bash
# A 400 x 240 room without views fills the 800 x 480 window (each room pixel
# is 2 x 2 on screen): an object's draw event replaces its own sprite; the
# draw-end event draws over the foreground layer; the GUI event draws in
# window pixels, unscaled, where the room has nothing; an invisible instance
# is not drawn.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
if (w, h) != (800, 480):
    print("screenshot size", w, h); sys.exit(1)
GREY, BLUE, RED, WHITE = "404040FF", "0000FFFF", "FF0000FF", "FFFFFFFF"
# (screen x, screen y, colour, what)
cases = [
    (42, 42, RED, "draw event in place of the sprite (room 21, 21)"),
    (102, 102, RED, "the draw event's sprite is scaled with the room (room 51, 51)"),
    (106, 106, GREY, "nothing past it"),
    (402, 202, WHITE, "foreground layer (room 201, 101)"),
    (422, 222, RED, "draw end over the foreground layer (room 211, 111)"),
    (702, 402, BLUE, "GUI event in window pixels"),
    (731, 431, BLUE, "GUI sprite ends at 32 window pixels"),
    (734, 434, GREY, "GUI sprite is not scaled"),
    (610, 50, GREY, "invisible instance not drawn (room 305, 25)"),
]
bad = 0
for x, y, want, what in cases:
    got = png.pixel_at(rows, x, y)
    if got != want:
        print("screen (%d, %d): %s, want %s: %s" % (x, y, got, want, what)); bad += 1
sys.exit(1 if bad else 0)
PY
