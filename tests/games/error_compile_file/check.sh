#!/usr/bin/env bash
# A mistake in code text that the runner compiles at load names its project
# file and line, as the packer does for the same mistake in bytecode.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
