#!/usr/bin/env bash
# Rooms of 0x40000001 pixels, tiled by the room's background layer and by
# every tiling builtin, seen without views, through a plain view and through a
# view as large as the room: the five frames end well within the run's time
# limit (a tiling that walks the room's claimed size never ends its first
# frame) and the last tiling, green, covers the whole window.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$(dirname "$0")/expected.txt" "$WORK/console.txt"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
other = sum(1 for row in rows for i in range(0, len(row), 4) if row[i:i + 4] != b"\x00\xff\x00\xff")
if other:
    print(other, "pixels of", w * h, "are not green"); sys.exit(1)
PY
