#!/usr/bin/env bash
# A walk under way when instance_change returns, a with, an event pass or
# the collision stage, still reaches an instance changed out of the walked
# object, whose lists hold it until the change is applied after the stage; an
# event pass performs its new object's event on it.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
