#!/usr/bin/env bash
# Paths scaled to 0 keep the instance at its start point within the path,
# and points or shapes with a NaN coordinate meet no instance.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
