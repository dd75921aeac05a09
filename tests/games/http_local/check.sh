#!/usr/bin/env bash
# HTTP requests to this game's own servers: URLs of other schemes are
# refused, requests run side by side (one that is never answered holds back no
# other), a request body of another kind starts nothing, and the game ends at
# once with the silent request pending, leaving nothing behind. A posted text
# is answered, and a page saved as a file lands in the local folder. A
# response for a buffer deleted meanwhile (its id taken by another) is
# dropped, a fixed buffer takes what fits and keeps its size, and maps the
# game makes in its event at the indices of the event's maps it freed stay.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
python3 "$HERE/../files_check.py" "$1/local" <<'LIST'
dl/got.txt 68656c6c6f
LIST
