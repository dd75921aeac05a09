#!/usr/bin/env bash
# Motion through the builtin variables: speed 4 at direction 90 moves straight
# up, direction -30 reads 330, hspeed 0 and vspeed 3 give direction 270; the
# box of an instance without a sprite is its position's pixel. An instance
# moving by its speed raises outside room once when it leaves, not while it
# stays out, and again after coming back in and leaving again. fps_real is
# measured from the frames before. Among instances without them, one with
# gravity and friction is slowed, then pulled down, each step.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
