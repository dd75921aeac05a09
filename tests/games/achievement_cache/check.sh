#!/usr/bin/env bash
# The achievement cache of an earlier run (two records and a third cut short)
# is read at start and written back at the end: the two complete records,
# byte for byte; the cut one is dropped.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$1
[ "$(cat "$WORK/exit_code")" = 0 ] || { echo "the game did not end cleanly"; exit 1; }
python3 "$HERE/../console_check.py" "$HERE/expected.txt" "$WORK/console.txt"
got=$(od -An -v -tx1 "$WORK/local/playerachievementcache.dat" | tr -d ' \n')
want=$(cat "$HERE/expected_cache.hex")
[ "$got" = "$want" ] || { echo "cache file: got $got, want $want"; exit 1; }
