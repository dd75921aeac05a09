#!/usr/bin/env bash
# A play queue, an emitter and a plain voice across changes of the channel
# count, stops and frees: no freed voice is read, a queue leaves a voice taken
# for another sound alone, and the game ends normally.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
