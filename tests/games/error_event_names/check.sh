#!/usr/bin/env bash
# A collision event's and a GUI draw event's errors name the same event, code
# unit, line and project file whether the code was packed as bytecode or as
# code text (unit_names.sh makes the two forms of a unit's name alike): the
# line of a statement spread over lines is its first. The tree interpreter
# plays the same code in error_event_names_tree.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
"$HERE/../unit_names.sh" "$1"
python3 "$HERE/../world_check.py" "$1" "$HERE"
