#!/usr/bin/env bash
# A run-time error names the project file and line the author wrote, beside
# the code unit and its line; a collision event is named after the other
# object; reading a variable that was never set is also said in plain words.
# The fatal error ends the game with exit code 255.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
