#!/usr/bin/env bash
# --screenshot writes the frame as the player sees it: a 50% black rectangle
# over the white room is mid grey and opaque, as is the white room, not the
# frame's own alpha.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
bad = []
for x, y, grey, what in [(200, 200, 128, "the shaded rectangle"), (500, 400, 255, "the white room")]:
    r, g, b, a = rows[y][x * 4:x * 4 + 4]
    if a != 255 or any(abs(c - grey) > 1 for c in (r, g, b)):
        bad.append("(%d, %d): %s, want grey %d, opaque: %s" % (x, y, png.pixel_at(rows, x, y), grey, what))
if (w, h) != (800, 480) or bad:
    sys.exit("screenshot %d x %d\n%s" % (w, h, "\n".join(bad)))
PY
