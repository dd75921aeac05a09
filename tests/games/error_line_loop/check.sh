#!/usr/bin/env bash
# An error raised by the last instruction of a loop's body, inside a with,
# names the body's line and the same code unit in both code forms.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
