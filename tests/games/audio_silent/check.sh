#!/usr/bin/env bash
# Sound without an audio output (no --audio-out): the mix is dropped, yet
# time runs in step with the frames. A tenth-second buffer sound ends, a play
# queue reports both of its buffers, and a queue that ends the game still
# playing, with a report just posted, is given back with everything else (no
# teardown line).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$GAMES/audio_silent/expected.txt" "$WORK/console.txt"
if grep -q "the teardown left" "$WORK/console.txt"; then
  grep "tessarine:" "$WORK/console.txt"; exit 1
fi
