#!/usr/bin/env bash
# The vertex-format builtins from code text: ending with no open format
# reports it and gives -1; the game's first format gets id 16777216 and the
# next one the id after it.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
