#!/usr/bin/env bash
# The movement, instance, timeline, room and test actions from game code: the
# relative flag moves from the caller and adds to values (a relative alarm at
# -1 takes the value), action_move patterns stop or set a direction and report
# a pattern that is not 9 characters, objects are created (moving ones with
# speed and direction before their create event), changed and destroyed,
# if-actions compare values and report mixed kinds, scripts get five values,
# a missing script runs nothing, room actions leave transition_kind at 0, and
# a game saved by an action is loaded back by one.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
