#!/usr/bin/env bash
# A second run reads back every score the first one added: the long name cut
# to 255 bytes before its two-byte letter, the nameless entries with their
# scores.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
WORDS=()
[ -f "$HERE/runner_args" ] && read -r -a WORDS < "$HERE/runner_args"
"$RUNNER" --headless --game "$1/game" --local "$1/local" --frames 3 --console "$1/console2.txt" -- "${WORDS[@]}" >/dev/null 2>&1 ||
  { echo "second run failed"; cat "$1/console2.txt"; exit 1; }
python3 "$HERE/../console_check.py" "$HERE/expected2.txt" "$1/console2.txt"
