#!/usr/bin/env bash
# Each instance runs the moments its timeline position passes: at speed 1 one
# moment a step, at speed 0.5 one every second step (the moments of one step
# in instance order); once the game end is asked for, no moment runs.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
