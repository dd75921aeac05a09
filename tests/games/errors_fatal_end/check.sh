#!/usr/bin/env bash
# A fatal error of running code, with an audio group loaded: the game ends at
# the end of the frame and tears down in order (the sanitizer build sees no
# freed sound read), no more game code runs, and the run ends with the fatal
# error's exit code.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
