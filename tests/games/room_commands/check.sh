#!/usr/bin/env bash
# room_goto_previous, room_restart and game_restart as a player meets them:
# the rooms start in the walk's order, the restart begins at the first room,
# and the game then ends by itself with exit 0.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
