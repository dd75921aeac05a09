#!/usr/bin/env bash
# A create event that creates an instance of its own object nests: 32 nested
# events run, the 33rd is refused with the recursion message (a fatal error,
# so the run ends with exit code 1 after the teardown).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
