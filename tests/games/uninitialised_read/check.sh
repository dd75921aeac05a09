#!/usr/bin/env bash
# The fatal error names the variable and the line that read it, nothing
# after it runs, and the run ends with exit code 255.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
