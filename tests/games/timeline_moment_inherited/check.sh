#!/usr/bin/env bash
# event_inherited and action_inherited in a timeline moment do nothing, also
# when the object whose number is the timeline's has a parent; in the
# object's own events they still run the parent's event.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
