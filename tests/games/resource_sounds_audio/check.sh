#!/usr/bin/env bash
# With the audio system on, the older sound resource builtins change
# nothing and sound_exists answers for the audio system.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
