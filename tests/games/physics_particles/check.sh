#!/usr/bin/env bash
# The particle layer from code text: particles and groups made and counted,
# group slots taken and given back, data into a buffer with its cursor left
# where it was, deletion on the next step, falling under gravity.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
