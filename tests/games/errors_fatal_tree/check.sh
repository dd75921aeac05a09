#!/usr/bin/env bash
# A fatal argument error of code run by the tree interpreter, with an audio
# group loaded: the error names its builtin, no more game code runs, the game
# tears down in order and the run ends with the fatal error's exit code.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
