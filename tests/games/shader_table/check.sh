#!/usr/bin/env bash
# Integer and matrix uniforms of a shader, seen in the pixels it draws into
# a surface: every line of the table ("name expected got") must read as
# expected, in order, and the game ends by itself with exit 0.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
