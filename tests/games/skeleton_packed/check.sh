#!/usr/bin/env bash
# A skeleton sprite packed into the game file (its JSON, atlas and page image
# in the sprite's record): the skeleton builtins read its data, an instance
# with it draws its regions at its place (a white box on the root, a slot
# tinted red 40 pixels right), and draw_skeleton poses the walk at frame 15.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$(dirname "$0")/../console_check.py" "$(dirname "$0")/expected.txt" "$WORK/console.txt"
if grep -q "^Error" "$WORK/console.txt"; then
  echo "the packed skeleton did not load"; exit 1
fi
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
RED, WHITE, BLACK = (255, 0, 0), (255, 255, 255), (0, 0, 0)
cases = [
    (205, 245, WHITE, "body box on the root"), (192, 232, WHITE, "body box's top-left part"),
    (188, 240, BLACK, "left of the body box"), (240, 240, RED, "tinted slot"), (220, 240, BLACK, "between the boxes"),
    (422, 240, WHITE, "walk at frame 15"), (402, 240, BLACK, "left of the walked box"),
]
sys.exit(1 if png.mismatches(rows, cases) else 0)
PY
