#!/usr/bin/env bash
# A string and a number added: the machine's text stays, and the line after
# it says which kinds the operator met, in both code forms (unit_names.sh
# makes the units' names alike). The fatal error ends the game with 255.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
"$HERE/../unit_names.sh" "$1"
python3 "$HERE/../world_check.py" "$1" "$HERE"
