#!/usr/bin/env bash
# A string and a number added: the machine's text stays, and the line after
# it says which kinds the operator met, in both code forms, which name the
# same code unit. The fatal error ends the game with 255; on the tree
# interpreter (tree/) the errors are shown and the game plays on to exit 0.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
