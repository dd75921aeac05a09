#!/usr/bin/env bash
# Joints asked to join one body to itself: each kind refused with the
# library's check and -1, no abort, and the game goes on to a normal end.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
