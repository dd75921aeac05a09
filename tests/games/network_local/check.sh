#!/usr/bin/env bash
# Sockets and servers of one game talking over 127.0.0.1: a raw server turns
# away a client past its limit with "TQ:BYE", a framed packet sent in three
# pieces arrives as one data event, a client logs into the game's own framed
# server and gets the packet that server sent it in its connect event, the
# data event's buffer is gone afterwards, a destroyed client is reported gone.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
