#!/usr/bin/env bash
# An alarm whose event the alarm pass has lost (a new parent, a deleted
# parent) waits instead of counting down: it fires once the event is back.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
