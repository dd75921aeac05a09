#!/usr/bin/env bash
# Gives the space glyph of the game file's first font an empty cell (height
# 0), as a font made elsewhere may have it; the other cells keep theirs.
set -euo pipefail
python3 - "$1/game/game.win" <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
u32 = lambda at: struct.unpack_from("<I", data, at)[0]
at = 8
while data[at:at + 4] != b"FONT":
    at += 8 + u32(at + 4)
record = u32(at + 12)
for k in range(u32(record + 40)):
    glyph = u32(record + 44 + 4 * k)
    if struct.unpack_from("<H", data, glyph)[0] == 32:
        struct.pack_into("<H", data, glyph + 8, 0)
open(path, "wb").write(data)
PY
