#!/usr/bin/env bash
# Builtin variables of an instance read and written by step code: moving x and
# y moves the box that bbox_left and bbox_top report; x += vx, the bounce's
# stores and tests keep the values as reals narrowed to the instance's float
# position (0.1 reads back as the nearest float, not 0.1); a text stored into
# room_caption reads back whole; inside with, the instance's own builtins and
# the outer instance's through other are the right instances', and so are
# those that x *= k and y += other.vx change inside a with, and the field
# that the with's instance makes and updates there, which x += field and the
# test of x after it read, as distance_to_object sees the box.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
