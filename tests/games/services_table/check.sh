#!/usr/bin/env bash
# Host services, advertising, tiles, achievements, pointer devices, OS
# queries and the store from game code: every line of the table ("name
# expected got") must read as expected, in order. The host's services log
# holds the calls that reached it, in order, and no local file address.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
LOG=$1/local/tessarine_services.log
python3 "$HERE/../console_check.py" "$HERE/expected_services.txt" "$LOG"
if grep -a -i -q -e 'file:/' -e passwd "$LOG"; then
  echo "a local file address reached the host"; cat "$LOG"; exit 1
fi
