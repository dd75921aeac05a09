#!/usr/bin/env bash
# The host services as a game reaches them: the console shows what the
# builtins answered and reported, and the host's services log holds exactly
# the calls that reached the host (no local file address, no malformed
# analytics event, no banner in an illegal slot, no tile change with wrong
# arguments; the analytics key left out).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$1
[ "$(cat "$WORK/exit_code")" = 0 ] || { echo "the game did not end cleanly"; exit 1; }
python3 "$HERE/../console_check.py" "$HERE/expected.txt" "$WORK/console.txt"
diff -u "$HERE/expected_services.log" "$WORK/local/tessarine_services.log"
