#!/usr/bin/env bash
# A return or an exit from inside a switch on a text (nested, inside a with,
# falling through) gives the right value and leaves nothing behind: the
# runner's teardown check fails the run on any memory left.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
