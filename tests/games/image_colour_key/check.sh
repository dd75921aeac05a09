#!/usr/bin/env bash
# Grey and RGB images with a colour key (tRNS) decode with the key colour
# transparent, at 4, 8 and 16 bits, through sprite_add and background_add
# alike; palette images keep their transparency. The same files packed as
# sprites of the game file give the same pixels (16 bits too).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../console_check.py" "$HERE/expected.txt" "$1/console.txt"
python3 - "$1/local" <<'PY'
import os, sys
sys.path.insert(0, os.environ["PROJECT"] + "/..")
from png_pixels import read_png, pixel_at
local = sys.argv[1]
# The left column is the key (alpha 0); the others are opaque in this colour.
others = {"grey4": "AAAAAAFF", "grey8": "C0C0C0FF", "grey16": "121212FF",
          "rgb8": "FF00FEFF", "rgb16": "112233FF", "palette8": "0000FFFF"}
bad = []
packed = ("grey4", "grey16", "rgb8", "rgb16")
for kind in ("sprite", "background", "game"):
    for name, want in others.items():
        if kind == "game" and name not in packed:
            continue
        w, h, rows = read_png(os.path.join(local, "%s_%s.png" % (kind, name)))
        for y in range(2):
            if pixel_at(rows, 0, y)[6:] != "00":
                bad.append("%s %s (0, %d): %s, want alpha 00" % (kind, name, y, pixel_at(rows, 0, y)))
            for x in range(1, 4):
                if pixel_at(rows, x, y) != want:
                    bad.append("%s %s (%d, %d): %s, want %s" % (kind, name, x, y, pixel_at(rows, x, y), want))
if bad:
    sys.exit("\n".join(bad))
PY
