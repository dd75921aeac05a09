#!/usr/bin/env bash
# Errors that are not fatal in the tree interpreter: each is shown, the code
# under way stops there, the game plays on and a normal end exits with 0.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
