#!/usr/bin/env bash
# A 640-wide room seen through an 800-wide view that follows the player: the
# view ends at xview -160, so room x maps to screen x + 160. The screenshot
# shows, pixel by pixel: the room colour left of the room; the background
# layer at the room's origin; tiles added at depths 10, 30, 20 drawn as 30,
# 20, 10 (each later one on top where they overlap); the player (depth 0) over
# the tiles; at equal depth (1000) the tile over the instance; the foreground
# layer over an instance; a sprite of three 8 x 8 frames with its origin at
# (4, 4) drawn by instances whose step event sets image_index after the
# animation stage: the index is floored and wrapped by the draw (1.7 and 4.2
# are frame 1, -0.5 and 2.999 frame 2, -3 frame 0), and frame 1's clear left
# columns leave the room colour. Below them, instances that draw by the
# extended form: scaled by 2 across or down, turned by 180 degrees (frame
# 1's clear columns on the right), blended red, and at alpha 0.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
if (w, h) != (800, 480):
    print("screenshot size", w, h); sys.exit(1)
GREY, BLUE, RED, GREEN, YELLOW = "404040FF", "0000FFFF", "FF0000FF", "00FF00FF", "FFFF00FF"
MAGENTA, WHITE = "FF00FFFF", "FFFFFFFF"
# (room x, room y, colour, what)
cases = [
    (-150, 200, GREY, "room colour left of the room"),
    (-10, 10, GREY, "nothing drawn left of the background layer"),
    (10, 10, BLUE, "background layer at the room origin"),
    (40, 10, GREY, "untiled background layer ends at its width"),
    (210, 150, GREEN, "tile depth 30 alone"),
    (240, 150, YELLOW, "tile depth 20 over depth 30"),
    (270, 150, RED, "tile depth 10 over depth 20"),
    (310, 150, RED, "tile depth 10 alone"),
    (225, 115, MAGENTA, "player (depth 0) over tile depth 30"),
    (234, 115, MAGENTA, "player (depth 0) over tile depth 20"),
    (450, 350, GREEN, "equal depth: tile over instance"),
    (468, 350, WHITE, "instance beside the tile"),
    (450, 368, WHITE, "instance below the tile"),
    (610, 10, BLUE, "foreground layer over an instance"),
    (610, 40, GREY, "nothing below the foreground layer"),
    (38, 418, GREEN, "image_index 1.7: frame 1 after its clear columns"),
    (37, 418, GREY, "image_index 1.7: frame 1's clear columns"),
    (43, 423, GREEN, "image_index 1.7: frame 1's far corner"),
    (44, 418, GREY, "image_index 1.7: right of the frame"),
    (76, 416, YELLOW, "image_index -0.5: floored to -1, the last frame"),
    (83, 423, YELLOW, "image_index -0.5: the frame's far corner"),
    (84, 418, GREY, "image_index -0.5: right of the frame"),
    (118, 418, GREEN, "image_index 4.2: wrapped to frame 1"),
    (117, 418, GREY, "image_index 4.2: frame 1's clear columns"),
    (156, 416, RED, "image_index -3: wrapped to frame 0 at the origin's offset"),
    (155, 416, GREY, "image_index -3: left of the frame"),
    (156, 415, GREY, "image_index -3: above the frame"),
    (203, 423, YELLOW, "image_index 2.999: frame 2"),
    (200, 424, GREY, "image_index 2.999: below the frame"),
    (46, 450, YELLOW, "image_xscale 2: twice as wide"),
    (48, 450, GREY, "image_xscale 2: right of the frame"),
    (80, 456, YELLOW, "image_yscale 2: twice as high"),
    (80, 458, GREY, "image_yscale 2: below the frame"),
    (117, 450, GREEN, "image_angle 180: frame 1's coloured part on the left"),
    (123, 450, GREY, "image_angle 180: frame 1's clear columns on the right"),
    (160, 450, RED, "image_blend c_red: yellow blended red"),
    (200, 450, GREY, "image_alpha 0: nothing drawn"),
]
bad = 0
for rx, ry, want, what in cases:
    sx = rx + 160
    got = png.pixel_at(rows, sx, ry)
    if got != want:
        print("room (%d, %d) screen (%d, %d): %s, want %s: %s" % (rx, ry, sx, ry, got, want, what))
        bad += 1
sys.exit(1 if bad else 0)
PY
