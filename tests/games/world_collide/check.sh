#!/usr/bin/env bash
# Collisions, placement and motion against 10 x 10 blocks, driven from code
# text: contact, outside, bounce, wrap, snap, the shape walks, the
# instances at a point, and geometry.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
