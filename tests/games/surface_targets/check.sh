#!/usr/bin/env bash
# The surface target stack from game code: freeing the surface of slot 1
# leaves slot 0 drawing; a surface copied onto itself, whole and in part; a
# target left set at the end of a draw event stays the target in the frames
# after (the room says so each frame and skips the GUI layer) until code
# resets it.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
python3 "$(dirname "$0")/../console_check.py" "$(dirname "$0")/expected.txt" "$WORK/console.txt"
# Frames 3 and 4, each message written twice (the error box and its log).
unbalanced=$(grep -c "^Unbalanced surface stack" "$WORK/console.txt" || true)
[ "$unbalanced" = 4 ] || { echo "unbalanced-stack message $unbalanced times, want 4"; exit 1; }
if grep -q "^gui [34]$" "$WORK/console.txt"; then echo "GUI drawn with a target left set"; exit 1; fi
