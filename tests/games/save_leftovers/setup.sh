#!/usr/bin/env bash
# Places what copying cannot: leftovers outside the local folder, reached
# through a link to a file and a link to a folder; neither may be removed.
set -euo pipefail
WORK=$1 LOCAL=$2
mkdir -p "$WORK/outside"
printf 'out' > "$WORK/outside/o.json.~9.tmp"
ln -s "$WORK/outside/o.json.~9.tmp" "$LOCAL/l.json.~3.tmp"
ln -s "$WORK/outside" "$LOCAL/linked"
