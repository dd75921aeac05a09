#!/usr/bin/env bash
# The packer refuses two resources of one name, so the game file that has
# them is made here: object 1, packed as spr_sharee, is renamed spr_shared,
# the name of sprite 0, in its STRG entry (same length), as a game file made
# by other means may hold it.
set -euo pipefail
python3 - "$1/game/game.win" <<'PY'
import sys
path = sys.argv[1]
data = open(path, "rb").read()
old, new = b"\x0a\x00\x00\x00spr_sharee\x00", b"\x0a\x00\x00\x00spr_shared\x00"
assert data.count(old) == 1, "the packed file does not hold the name spr_sharee once"
open(path, "wb").write(data.replace(old, new))
PY
