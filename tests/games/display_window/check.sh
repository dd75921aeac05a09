#!/usr/bin/env bash
# The display and window builtins' answers, and when display resets happen:
# display_set_size at once (the red square drawn before it is gone),
# display_reset only before the next frame (what was drawn before it stays).
# Both free every surface: the game makes its surface again (green) after
# display_set_size, and the copy drawn before it is gone.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$PROJECT/expected.txt" "$WORK/console.txt"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
want = {(116, 116): None, (216, 116): "0000FFFF", (316, 116): "FF0000FF", (510, 110): "00FF00FF"}
if png.pixel_at(rows, 410, 110) == "00FF00FF":
    print("the surface drawn before display_set_size survived"); sys.exit(1)
for (x, y), colour in want.items():
    got = png.pixel_at(rows, x, y)
    if colour is None and got == "FF0000FF":
        print("the square drawn before display_set_size survived"); sys.exit(1)
    if colour is not None and got != colour:
        print("at", x, y, "want", colour, "got", got); sys.exit(1)
PY
