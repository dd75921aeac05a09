#!/usr/bin/env bash
# Saving, changing and loading give back the score, lives, health, room,
# globals and every instance; instances made after the save are gone; the
# file is in the local folder and begins with the version 851.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../console_check.py" "$HERE/expected.txt" "$1/console.txt"
python3 - "$1" <<'PY'
import struct, sys, os
work = sys.argv[1]
data = open(os.path.join(work, "local", "save1.dat"), "rb").read()
if struct.unpack_from("<i", data, 0)[0] != 851:
    sys.exit("the saved game does not begin with 851")
if os.path.exists(os.path.join(work, "game", "save1.dat")):
    sys.exit("the saved game was written outside the local folder")
PY
if grep -q "did not happen" "$1/console.txt"; then echo "a load did not happen"; exit 1; fi
