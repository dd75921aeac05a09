#!/usr/bin/env bash
# A game whose runner started with 1,100 descriptors already open (every
# socket's descriptor above 1023): a framed server greets and admits a client,
# both send and receive, a send larger than the connection holds (from the
# server, then from the client) waits for room until its timeout and reports
# what went out, which all arrives, UDP datagrams go both ways, non-blocking
# connects report their outcome and the server sees its client go.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
free=$(cat "$1/free_descriptor")
if [ "$free" -lt 1024 ]; then
  echo "the runner started with descriptor $free free, not one above 1023"
  exit 1
fi
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
