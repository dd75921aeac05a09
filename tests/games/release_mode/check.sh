#!/usr/bin/env bash
# tql_release_mode: true binds the fast grid accessors and vertex builders
# (an out-of-bounds grid write, writes and a submit to a deleted vertex buffer
# and an element written twice pass without a word); 0.5 binds the checking
# ones again (the grid write is reported, the deleted buffer ends the game).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
python3 "$(dirname "$0")/../console_check.py" "$(dirname "$0")/expected.txt" "$WORK/console.txt"
