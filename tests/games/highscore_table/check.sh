#!/usr/bin/env bash
# The high-score table as a game keeps it: filled, it is written to
# hiscore.dat at shutdown ("HISC", the file's length, each name padded with
# F0 bytes to a multiple of 4, its score); read back by a second run that
# changes nothing, the file is not written again (a byte the writer would not
# write stays at its end).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
check_file() {
  python3 - "$1/local/hiscore.dat" "$2" <<'PY'
import struct, sys
path, tail = sys.argv[1], bytes.fromhex(sys.argv[2])
def entry(name, score):
    b = name.encode()
    return struct.pack("<I", len(b)) + b + b"\xf0" * (-len(b) % 4) + struct.pack("<i", score)
body = entry("third-place", 300) + entry("second", 200) + entry("first", 100) + entry("<nobody>", 0) * 7
want = b"HISC" + struct.pack("<I", 8 + len(body)) + body + tail
got = open(path, "rb").read()
if got != want:
    sys.exit("hiscore.dat is\n" + got.hex() + "\nnot\n" + want.hex())
PY
}
check_file "$1" ""
# draw_highscore(0, 0, 200, 100) draws ten rows 10 pixels apart, the scores
# right-aligned at x 200.
PYTHONPATH="$HERE/.." python3 - "$1/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
lit = [(x, y) for y, row in enumerate(rows) for x in range(w) if row[4 * x] > 128]
if not lit:
    sys.exit("draw_highscore drew nothing")
right = max(x for x, _ in lit)
bands = sorted({y // 10 for _, y in lit})
if not 190 <= right < 200 or max(y for _, y in lit) >= 100 or bands != list(range(10)):
    sys.exit("rows %s, rightmost x %d, lowest y %d" % (bands, right, max(y for _, y in lit)))
PY
# A second run reads the table and changes nothing.
printf 'Z' >> "$1/local/hiscore.dat"
"$RUNNER" --headless --game "$1/game" --local "$1/local" --frames 3 --console "$1/console2.txt" >/dev/null 2>&1 ||
  { echo "second run failed"; cat "$1/console2.txt"; exit 1; }
grep -q "^kept third-place$" "$1/console2.txt" || { echo "second run did not read the table"; cat "$1/console2.txt"; exit 1; }
check_file "$1" "5a"
