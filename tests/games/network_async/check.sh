#!/usr/bin/env bash
# Non-blocking connects report their outcome (a refused one as failed, once
# the connect timeout has passed), and empty UDP datagrams arrive as data
# events of size 0 without holding back the datagrams behind them, on a
# server and on a plain socket. A UDP socket that connects reads the end of
# its TCP connection as an end, not as endless empty datagrams.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
