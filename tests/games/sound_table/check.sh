#!/usr/bin/env bash
# The older sound builtins and the CD builtins and actions from game code:
# every line of the table ("name expected got") must read as expected, in
# order, and the game ends by itself. In the mix (--audio-out) the looping
# 440 Hz tone from frame 10 keeps its level after sound_global_volume(0.5) at
# frame 30, is at half level once faded (with time 0) at frame 50 and once
# played again at frame 70, and is silent after sound_stop_all at frame 90;
# the 660 Hz music that follows (its player starts it a few frames late) is
# silent after sound_stop_all at frame 125.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
python3 "$GAMES/world_check.py" "$WORK" "$GAMES/sound_table"
check_py "$WORK/audio.wav" <<'PY'
import sys
from wav_tone import frame_mismatches, tone
path = sys.argv[1]
f = 1 / 60
full = tone(path, 12 * f, 28 * f)[1]
print("full level: RMS %.0f" % full)
bad = 0 if full > 1000 else 1
bad += frame_mismatches(path, full, [(32, 48, 440, 1), (53, 68, 440, 0.5), (72, 88, 440, 0.5),
                                     (105, 123, 660, None), (127, 143, 0, 0)])
sys.exit(1 if bad else 0)
PY
