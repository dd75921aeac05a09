#!/usr/bin/env bash
# Queries over an object while instances wait in the pending lists reach
# each instance once; a copy made after a destroy lives on.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
