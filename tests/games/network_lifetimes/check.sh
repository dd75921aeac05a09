#!/usr/bin/env bash
# Sockets, servers, buffers and maps that game code frees or remakes inside
# network events: a socket destroyed in its own connect's wait (the connect
# fails, nothing reads it again), a server destroyed by its own event (nothing
# more from that poll: its client's second packet comes in a later step, the
# other datagrams never), an instance destroyed by its event (no more
# events), a connect inside a data event (the outer event keeps its
# async_load and contents), and the event's buffer and map freed and their
# ids taken by the game's own (which the runner leaves alone).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
