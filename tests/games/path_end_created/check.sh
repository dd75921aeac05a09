#!/usr/bin/env bash
# In a room with a physics world, an end of path event that makes an instance
# following the same path (linked in after another instance): the new
# instance's path ends in the next step, not in the stage that made it.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
