#!/usr/bin/env bash
# Places what copying cannot: leftovers outside the local folder, reached
# through a link to a file, a link to a folder and a ".." part of a journal
# line; none may be removed.
set -euo pipefail
WORK=$1 LOCAL=$2
mkdir -p "$WORK/outside"
printf 'out' > "$WORK/outside/o.json.~9.tmp"
printf 'out' > "$WORK/escape.~1.tmp"
ln -s "$WORK/outside/o.json.~9.tmp" "$LOCAL/l.json.~3.tmp"
ln -s "$WORK/outside" "$LOCAL/linked"
