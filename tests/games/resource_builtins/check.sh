#!/usr/bin/env bash
# Game code builds and changes resources while it runs: tiles of the current
# room, asset lookups, paths, scripts, time lines, object parents, sounds of
# the older system, and a room built at run time and then entered; the same
# whether the packer compiled the code or the runner compiled its text.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
