#!/usr/bin/env bash
# An event of two actions is one code unit. Its debug information names each
# action, so a run-time error reports the action it happened in, also through
# a script that the action called, and counts lines from the action's first
# line, and names each action's project file and the line in it. Packed as
# code text the reports read the same, the code units' names too.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$1
CODE=$(cat "$WORK/exit_code")
[ "$CODE" = "$(cat "$HERE/expected_exit")" ] || { echo "exit code $CODE"; exit 1; }
python3 "$HERE/../console_check.py" "$HERE/expected.txt" "$WORK/console.txt"
