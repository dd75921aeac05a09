#!/usr/bin/env bash
# room_speed from code: 0.6 rounds to 1; 0.4 rounds to 0, which the setter
# refuses with its message, and the executor then reports the refused
# assignment as the fatal error that ends the run.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
