#!/usr/bin/env bash
# A deactivated instance of a persistent room the game has left is found by
# its id again once the game is back there, also after a saved game was
# loaded in another room.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
