#!/usr/bin/env bash
# Motion vectors and planning from code text: single linear and potential
# steps, paths planned around a solid block and then followed to the goal.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
