#!/usr/bin/env bash
# The packer refuses a room order that names a room the game lacks, so the
# damage is done here: the first entry of the packed order [0, 0] becomes
# 0x40000001 (the header's room order stands at byte 128 of GEN8's body).
set -euo pipefail
python3 - "$1/game/game.win" <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
assert data[8:12] == b"GEN8", "GEN8 is not the first chunk"
at = 16 + 128
assert struct.unpack_from("<III", data, at) == (2, 0, 0), "the packed room order is not [0, 0]"
struct.pack_into("<I", data, at + 4, 0x40000001)
open(path, "wb").write(bytes(data))
PY
