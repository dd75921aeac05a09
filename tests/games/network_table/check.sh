#!/usr/bin/env bash
# UDP sends, timeouts and the receive and broadcast checks from game code:
# every line of the table ("name expected got") must read as expected, in
# order, and the datagram sent arrives.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
