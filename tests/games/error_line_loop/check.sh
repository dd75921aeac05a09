#!/usr/bin/env bash
# An error raised by the last instruction of a loop's body, inside a with,
# names the body's line in both code forms (unit_names.sh makes the units'
# names alike).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
"$HERE/../unit_names.sh" "$1"
python3 "$HERE/../world_check.py" "$1" "$HERE"
