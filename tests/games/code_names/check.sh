#!/usr/bin/env bash
# Code text names the game's resources: each kind by name gives its index,
# instance_create, with and instance_number reach the object named, the
# timeline named runs its moment, room_goto goes to the room named, and a
# script named like a builtin is called in its place; the same whether the
# packer compiled the code or the runner compiled its text at load.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
