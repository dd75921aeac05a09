#!/usr/bin/env bash
# 3D models built by game code: a saved cylinder's file ("100", the count,
# then the kind and ten " %10.4f" values, CR LF) loads back and draws the
# same; a file whose first line is "100 " draws nothing; a missing name is
# reported; a model drawn red and then green recolours only the vertices that
# follow the drawing colour; a primitive of a kind past every kind draws
# nothing; a destroyed model's slot is reused.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$(dirname "$0")/../console_check.py" "$(dirname "$0")/expected.txt" "$WORK/console.txt"
check_py "$WORK/local/models/cyl.d3d" "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
text = open(sys.argv[1], "rb").read()
want = (b"100\r\n1\r\n11" + b"".join(b" %10.4f" % v for v in (0, 0, 0, 80, 80, 10, 1, 1, 1, 11)) + b"\r\n")
bad = 0
if text != want:
    print("model file %r, want %r" % (text, want)); bad += 1
w, h, rows = png.read_png(sys.argv[2])
def close(got, want):
    return all(abs(int(got[i:i + 2], 16) - int(want[i:i + 2], 16)) <= 1 for i in range(0, 8, 2))
cases = [
    (60, 60, "FFFFFFFF", "the cylinder"),
    (240, 60, "FFFFFFFF", "the cylinder loaded from its file"),
    (440, 60, "000000FF", "the refused file"),
    (40, 320, "00FF00FF", "recoloured from red to green"),
    (160, 320, "0000FFFF", "own colour kept"),
    (620, 320, "000000FF", "a primitive of no kind draws nothing"),
]
for x, y, want, what in cases:
    got = png.pixel_at(rows, x, y)
    if not close(got, want):
        print("(%d, %d): %s, want %s: %s" % (x, y, got, want, what)); bad += 1
sys.exit(1 if bad else 0)
PY
