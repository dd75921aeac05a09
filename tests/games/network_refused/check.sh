#!/usr/bin/env bash
# A packet header that announces a size no packet may have is refused: the
# server closes that connection, frees its client's slot and raises the
# disconnect event, as for a close. Seventy such peers (peer.py) pass through
# a server for 4 clients, and the one after them is admitted and heard.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
