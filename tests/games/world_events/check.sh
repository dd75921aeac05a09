#!/usr/bin/env bash
# Events on demand (event_user, event_perform, event_perform_object,
# event_inherited) and the game, room and view variables from code text:
# lives and health raise their events once, transition_kind stays 0, view
# elements beyond 7 mean view 0, and reading a missing script argument ends
# the game with the fatal error.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
