#!/usr/bin/env bash
# The start-up steps, the main loop and the teardown appear in order; the run
# ends with exit code 0; the host was told of the end once; the analytics key
# from options.ini is passed to the host but written nowhere in the clear.
set -euo pipefail
WORK=$1
HERE=$(cd "$(dirname "$0")" && pwd)
code=$(cat "$WORK/exit_code")
if [ "$code" != 0 ]; then
  echo "exit code $code"; cat "$WORK/console.txt"; exit 1
fi
python3 - "$HERE/expected.txt" "$WORK/console.txt" <<'PY'
import sys
want = [l.rstrip("\n") for l in open(sys.argv[1], encoding="utf-8")]
got = [l.rstrip("\n") for l in open(sys.argv[2], encoding="utf-8", errors="replace")]
i = 0
for line in got:
    if i < len(want) and line == want[i]:
        i += 1
if i < len(want):
    print("missing from console (in order):", want[i])
    print("---- console ----"); print("\n".join(got))
    sys.exit(1)
if got.count("tessarine: the game has ended") != 1:
    print("the end of the game was not told exactly once"); sys.exit(1)
PY
if grep -rq "flurry-secret-id" "$WORK/console.txt" "$WORK/local"; then
  echo "the analytics key was written out"; exit 1
fi
grep -qx "StartAnalyticsSession <16 characters>" "$WORK/local/tessarine_services.log"
