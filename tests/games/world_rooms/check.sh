#!/usr/bin/env bash
# Room start runs the create events and creation codes of the placed instances
# in record order, then the room's creation code and the room start events; a
# new instance has the defaults of a new instance; destroying twice runs one
# destroy event; the room order 2, 0, 1 gives first, last, next and previous;
# a script called from code text returns its result; the persistent instance
# keeps its id and position in the next room without a destroy or a second
# create event.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
