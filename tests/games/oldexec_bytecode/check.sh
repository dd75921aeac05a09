#!/usr/bin/env bash
# -oldexec on a game packed as bytecode: the tree interpreter has no code text
# to run, which the runner says once (not at every event), and no code runs.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
