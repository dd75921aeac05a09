#!/usr/bin/env bash
# Texts of data structures that end early, and counts too large: every line of the table
# ("name expected got") must read as expected, in order, and the game ends
# by itself with exit 0.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
