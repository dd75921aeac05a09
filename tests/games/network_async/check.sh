#!/usr/bin/env bash
# Non-blocking connects report their outcome (a refused one as failed, once
# the connect timeout has passed).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
