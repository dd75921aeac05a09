#!/usr/bin/env bash
# The skeleton builtins called by an instance whose sprite is a bitmap sprite:
# each keeps its default (-1, 0 or the empty string) and changes nothing
# (image_index stays), argument kinds are checked first, the list builtins
# report a sprite that is not a skeleton, and drawing a bitmap sprite as a
# skeleton draws nothing and reports nothing (the instance's own red sprite
# is still drawn by draw_self).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$(dirname "$0")/../console_check.py" "$(dirname "$0")/expected.txt" "$WORK/console.txt"
if grep -q "Error attempting to draw" "$WORK/console.txt"; then
  echo "a skeleton draw of a bitmap sprite reported something"; exit 1
fi
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
cases = [(101, 101, "FF0000FF", "draw_self"), (300, 200, "000000FF", "no skeleton drawn")]
bad = 0
for x, y, want, what in cases:
    got = png.pixel_at(rows, x, y)
    if got != want:
        print("(%d, %d): %s, want %s: %s" % (x, y, got, want, what)); bad += 1
sys.exit(1 if bad else 0)
PY
