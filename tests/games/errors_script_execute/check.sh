#!/usr/bin/env bash
# script_execute with a string or an index without a script reports
# "Trying to execute non-existing script." (not fatal), gives 0 and the game
# goes on; a script index is rounded, halves to even; the same in both code
# forms.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
