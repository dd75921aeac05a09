#!/usr/bin/env bash
# Particle builtins from game code: every line of the table ("name expected
# got") must read as expected, in order; in the last frame the particles
# drawn by physics_particle_draw and _draw_ext are squares of the sprite's
# frame at their positions, in their own colour and alpha and in the colour
# given, turned by the angle given.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
. "$HERE/../check_lib.sh" "$1"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
RED, LIME, BLACK = "FF0000FF", "00FF00FF", "000000FF"
cases = [
    (101, 301, RED, "physics_particle_draw: the particle of category 7 in its colour"),
    (106, 306, RED, "physics_particle_draw: to the frame's far corner"),
    (110, 304, BLACK, "physics_particle_draw: past the frame's width"),
    (304, 304, BLACK, "physics_particle_draw: type mask 0 leaves the wall particle out"),
    (201, 301, LIME, "physics_particle_draw_ext: in the colour given"),
    (214, 314, LIME, "physics_particle_draw_ext: scaled twice"),
    (218, 304, BLACK, "physics_particle_draw_ext: past the scaled width"),
    (300, 225, BLACK, "the group of category 5 is not drawn"),
]
lines = png.exact_mismatches(rows, cases)
for line in lines:
    print(line)
bad = len(lines)
bad += png.mismatches(rows, [
    (408, 292, (255, 255, 0), "physics_particle_draw_ext: turned 90 degrees, above the particle"),
    (408, 308, (0, 0, 0), "physics_particle_draw_ext: turned 90 degrees, nothing below the particle"),
    (504, 304, (127, 0, 0), "physics_particle_draw: the particle's alpha 127 over black"),
])
sys.exit(1 if bad else 0)
PY
