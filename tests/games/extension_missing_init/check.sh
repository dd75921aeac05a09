#!/usr/bin/env bash
# A package whose initialisation function does not exist stops the game
# before its first room.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
grep -qxF "Could not locate initialization function nowhere" "$WORK/console.txt" || {
  cat "$WORK/console.txt"; echo "no report of the missing function"; exit 1; }
if grep -q "^room started" "$WORK/console.txt"; then echo "the room started"; exit 1; fi
