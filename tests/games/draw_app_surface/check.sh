#!/usr/bin/env bash
# application_surface_draw_enable(false): the room (red, a lime corner) is
# drawn into the application surface but not into the window; the post-draw
# event draws the surface at half size, so only the window's top-left
# quarter shows the room and the rest keeps the window colour (blue).
# application_surface_enable(false) frees the surface (console).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
python3 "$GAMES/world_check.py" "$WORK" "$(dirname "$0")"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
cases = [
    (20, 10, "00FF00FF", "the room's lime corner at half size"),
    (60, 10, "FF0000FF", "beyond the corner at half size: the room's colour"),
    (300, 200, "FF0000FF", "the room at half size"),
    (600, 100, "0000FFFF", "right of the quarter: the window colour"),
    (200, 400, "0000FFFF", "below the quarter: the window colour"),
]
bad = png.exact_mismatches(rows, cases)
if bad:
    sys.exit("\n".join(bad))
PY
