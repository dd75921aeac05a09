#!/usr/bin/env bash
# Joints between bodies made from code text: values read back by code in
# pixels, degrees and metres, a distance joint holding two falling bodies
# apart, a gear over a distance joint refused, values Box2D would stop on
# refused first, and a body's destruction deleting its joints.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
