#!/usr/bin/env bash
# Every walk and query that names an object sees an instance as its current
# object only, through that object's parents, from the moment instance_change
# returns; a copy is a live instance at once, also of a deactivated caller.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
