#!/usr/bin/env bash
# Audio group 1 is unloaded while four looping sync groups hold its in-memory
# 330 Hz sound: one playing, one stopped, one paused, one mixing it with the
# default group's 880 Hz sound, and while a voice and an emitter's voice play
# it (the console says all of them played). No decoding or group thread
# reads the freed data: the run
# ends normally; the groups with nothing else to play say they do not play,
# also once started, resumed or loaded again; the mixed one plays on with the
# 880 Hz sound alone, and nothing of the 330 Hz sound is heard again, also
# after the group is loaded again.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$GAMES/audio_unload_sync/expected.txt" "$WORK/console.txt"
# The load ends after a time of its own: the windows count from the step the
# sounds started at (the room plays 60 steps a second).
started=$(sed -n 's/^started at step \([0-9]*\)$/\1/p' "$WORK/console.txt" | head -n 1)
check_py "$WORK/audio.wav" "${started:-0}" <<'PY'
import sys
from wav_tone import power
problems = []
offset = int(sys.argv[2]) / 60.0
# From the restart of the mixed group (frame 50 after the load) to the end,
# across the reload. Before the unload the four 330 Hz players (two groups and
# two voices, started a few samples apart) may cancel each other out, so the
# console says they played: only the 880 Hz sound is heard there for sure.
for start, end, low_heard in ((0.15 + offset, 0.6 + offset, None), (1.3 + offset, 3.2 + offset, False)):
    low, high = power(sys.argv[1], start, end, 330), power(sys.argv[1], start, end, 880)
    print("%.2f-%.2f s: 330 Hz %.0f, 880 Hz %.0f" % (start, end, low, high))
    if high < 2000:
        problems.append("880 Hz not heard at %.2f s" % start)
    if low_heard is False and low > 200:
        problems.append("330 Hz heard at %.2f s" % start)
if problems:
    print("\n".join(problems)); sys.exit(1)
PY
