#!/usr/bin/env bash
# A physics room: fixtures bound from code text, the phy_ variables in pixels
# and degrees, pausing, collision categories from the collision events (the
# ball lands on the floor, the ghost without events falls through), bodies of
# objects that use physics, and values refused before the library sees them.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
