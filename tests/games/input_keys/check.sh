#!/usr/bin/env bash
# The keys and a finger reach the game as the scripts give them, keys by code
# or by name; the run recorded its input, and a second run that plays the
# recording back without the scripts sees the same keys and the finger (the
# mouse) at the same places.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$PROJECT/expected.txt" "$WORK/console.txt"
size=$(stat -c %s "$WORK/local/keys.rec")
# One step record of 3034 bytes per game step.
if [ $((size % 3034)) != 0 ] || [ "$size" = 0 ]; then
  echo "the recording holds $size bytes"; exit 1
fi
set +e
"$RUNNER" --headless --game "$WORK/game" --local "$WORK/local" --frames "$(cat "$PROJECT/frames")" \
  --console "$WORK/playback.txt" --playback keys.rec
code=$?
set -e
[ "$code" = 0 ] || { echo "playback exit code $code"; cat "$WORK/playback.txt"; exit 1; }
python3 "$GAMES/console_check.py" "$PROJECT/expected.txt" "$WORK/playback.txt"
# A recording name that climbs out of the local folder is refused with
# exit code 2 and writes nothing.
mkdir -p "$WORK/nested/local"
set +e
"$RUNNER" --headless --game "$WORK/game" --local "$WORK/nested/local" --frames 3 --record ../escape.rec >/dev/null 2>&1
code=$?
set -e
[ "$code" = 2 ] || { echo "a run with an outside recording name ended with $code, not 2"; exit 1; }
if [ -e "$WORK/nested/escape.rec" ]; then echo "the recording left the local folder"; exit 1; fi
