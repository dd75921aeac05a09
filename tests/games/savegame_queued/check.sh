#!/usr/bin/env bash
# A queued load whose buffer was deleted loads nothing, and the buffer that
# took its id is neither loaded nor deleted by the load.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../console_check.py" "$HERE/expected.txt" "$1/console.txt"
if grep -q "not queued" "$1/console.txt"; then echo "a buffer that was not queued was loaded"; exit 1; fi
