#!/usr/bin/env bash
# Pad settings and the desktop-tablet stubs from game code: every line of the
# table ("name expected got") must read as expected, in order; the pad colour
# is said once (never for a pad outside the pool) and every desktop-tablet
# builtin says it is not supported.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
