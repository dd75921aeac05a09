#!/usr/bin/env bash
# Packets cut anywhere reach the game once and whole: peer.py's clients log in
# a byte at a time and together with their first packet, its server greets and
# answers a byte at a time and sends a packet behind its reply block, and every
# header and payload comes a byte at a time, split inside the header or in one
# write with the next packet.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
