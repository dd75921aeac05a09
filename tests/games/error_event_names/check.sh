#!/usr/bin/env bash
# A collision event's and a GUI draw event's errors name the same event, code
# unit, line and project file whether the code was packed as bytecode or as
# code text, whose units carry the same names in both forms: the
# line of a statement spread over lines is its first. The tree interpreter
# plays the same code (game.error_event_names.tree), with the lines of
# tree/expected.txt and no fatal error.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
