#!/usr/bin/env bash
# The numbered external-call forms from game code: every line of the table
# ("name expected got") must read as expected, in order.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
