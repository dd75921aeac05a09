#!/usr/bin/env bash
# An instance changed in a stage stays in its old object's lists until the
# change is applied after the stage: the walks and queries of an object reach
# it there, and through its new object only the with, obj.var and the count
# and n-th queries reach it, by the pending change. A copy is a live instance
# at once, also of a deactivated caller.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
