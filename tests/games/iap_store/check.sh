#!/usr/bin/env bash
# Purchases through the host's stand-in store (store.json): the game sees the
# store's status, the details of its listed products, its purchase and its
# consumption and a restore (which asks no host) as event 66, in order; a
# deprecated routine then stops the game with a fatal error. The store's log
# shows what reached the host. A map the game makes in an event at the index
# of the event's map it freed is its own after the event.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$1
[ "$(cat "$WORK/exit_code")" = 1 ] || { echo "expected the fatal error's exit code 1"; exit 1; }
python3 "$HERE/../console_check.py" "$HERE/expected.txt" "$WORK/console.txt"
diff -u "$HERE/expected_services.log" "$WORK/local/tessarine_services.log"
