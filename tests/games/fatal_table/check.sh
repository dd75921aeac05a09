#!/usr/bin/env bash
# Errors that end the game, from game code: show_error below one half
# reports and goes on; at one half or more it ends the game with exit code 1
# after the frame, and so does each deprecated store routine (each in a run
# of its own, named by which.txt in the local folder).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$1
python3 "$HERE/../world_check.py" "$WORK" "$HERE"
for name in iap_product_status iap_is_downloaded iap_product_files iap_files_purchased; do
  RUN=$WORK/run_$name
  rm -rf "$RUN"; mkdir -p "$RUN/local"
  echo "$name" > "$RUN/local/which.txt"
  set +e
  "$RUNNER" --headless --game "$WORK/game" --local "$RUN/local" --frames 5 --console "$RUN/console.txt"
  CODE=$?
  set -e
  [ "$CODE" = 1 ] || { echo "$name: exit code $CODE, not 1"; cat "$RUN/console.txt"; exit 1; }
  if grep -q "the teardown left" "$RUN/console.txt"; then
    echo "$name: the teardown left memory of the runner"; exit 1
  fi
  printf 'stopping with %s\nIAP routine has been deprecated\nafter the fatal error\n' "$name" > "$RUN/expected.txt"
  python3 "$HERE/../console_check.py" "$RUN/expected.txt" "$RUN/console.txt"
  if grep -q "^step ran$" "$RUN/console.txt"; then echo "$name: the game went on"; exit 1; fi
done
