#!/usr/bin/env bash
# Sound without an audio output (no --audio-out): the mix is dropped, yet
# time runs in step with the frames. A tenth-second buffer sound ends and a
# play queue reports both of its buffers.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$GAMES/audio_silent/expected.txt" "$WORK/console.txt"
