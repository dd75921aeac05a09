#!/usr/bin/env bash
# A run-time error in packed code names its line and the line's text, read
# from the debug-information file the packer wrote beside game.win.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
[ -f "$1/game/game.kvdebug" ] || { echo "no game.kvdebug beside game.win"; exit 1; }
python3 "$HERE/../world_check.py" "$1" "$HERE"
