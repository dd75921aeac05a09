#!/usr/bin/env bash
# The OS variables as game code reads them on Linux: the platform number 7,
# not a browser (-1), the host's device type 0, the kernel's version, and the
# display's size (the game's 800 x 480 window here).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
