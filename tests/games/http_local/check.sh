#!/usr/bin/env bash
# HTTP requests to this game's own servers: URLs of other schemes are
# refused, requests run side by side (one that is never answered holds back no
# other), a request body of another kind starts nothing, and the game ends at
# once with the silent request pending, leaving nothing behind.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
