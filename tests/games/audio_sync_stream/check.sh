#!/usr/bin/env bash
# A stream destroyed while a playing sync group mixes it: the group's thread
# stops reading it, the group, left with nothing to play, stops and is
# destroyed cleanly.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$GAMES/audio_sync_stream/expected.txt" "$WORK/console.txt"
