#!/usr/bin/env bash
# A surface resized while it is the target, at the top of the target stack
# or lower down, in the draw event, the GUI layer, under a view and as a
# view's own surface while the room draws into it: drawing reaches all of
# its new size, and the room's view is back after the resets.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
