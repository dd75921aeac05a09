#!/usr/bin/env bash
# The game option "abort on all errors": a non-fatal error ends the game at
# the end of its frame, with the exit code of a fatal error.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
