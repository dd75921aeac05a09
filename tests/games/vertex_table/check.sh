#!/usr/bin/env bash
# The vertex builder's element writers and vertex_delete_buffer, from game
# code: every line of the table ("name expected got") must read as expected,
# in order; the last line, a fatal error, ends the game.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
