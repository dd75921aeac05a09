#!/usr/bin/env bash
# Events that rebuild the per-event lists during a pass (object_set_parent,
# object_event_clear) or delete an object leave the rest of the pass, and of the
# collision stage, on the lists it began with: every object the change does
# not touch (p, s2, s4, s7 and the pair u, v) gets its event exactly once; one
# that gains the event gets it from the next pass on. The counts are those of
# one step: step pass, alarm pass, the collision pairs (m, n), (u, v), (g, n).
# A list of five that grows by one (k2, k6) once read freed memory.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
