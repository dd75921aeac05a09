#!/usr/bin/env bash
# The start-up steps, the main loop and the teardown appear in order; the run
# ends with exit code 0; the host was told of the end once; the analytics key
# from options.ini is passed to the host but written nowhere in the clear.
set -euo pipefail
WORK=$1
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$WORK" "$HERE"
if grep -rq "flurry-secret-id" "$WORK/console.txt" "$WORK/local"; then
  echo "the analytics key was written out"; exit 1
fi
grep -qx "StartAnalyticsSession <16 characters>" "$WORK/local/tessarine_services.log"
