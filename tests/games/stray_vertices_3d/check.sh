#!/usr/bin/env bash
# 3-D lists and submitted vertex buffers whose last primitive is not whole
# leave the next list of their kind drawn as it was given.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
