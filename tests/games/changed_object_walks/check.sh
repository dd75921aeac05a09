#!/usr/bin/env bash
# A walk under way when instance_change returns, a with, an event pass or
# the collision stage, passes over an instance changed out of the walked
# object and does not take in one changed into it.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
