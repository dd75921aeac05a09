#!/usr/bin/env bash
# The older sound builtins and the CD builtins and actions from game code:
# every line of the table ("name expected got") must read as expected, in
# order, and the game ends by itself. In the mix (--audio-out) the looping
# 440 Hz tone from frame 10 keeps its level after sound_global_volume(0.5) at
# frame 30, is at half level once played again at frame 50, and is silent
# after sound_stop_all at frame 70.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
python3 "$GAMES/world_check.py" "$WORK" "$GAMES/sound_table"
check_py "$WORK/audio.wav" <<'PY'
import sys
from wav_tone import tone
path = sys.argv[1]
f = 1 / 60
full = tone(path, 12 * f, 28 * f)[1]
print("full level: RMS %.0f" % full)
bad = 0 if full > 1000 else 1
for start, end, level in [(32, 48, 1), (52, 68, 0.5), (72, 88, 0)]:
    freq, rms = tone(path, start * f, end * f)
    ok = rms < 50 if level == 0 else (abs(rms - full * level) < full * level * 0.1 and abs(freq - 440) < 9)
    if not ok:
        print("frames %d-%d: %.1f Hz, RMS %.0f (want level %s)" % (start, end, freq, rms, level))
        bad += 1
sys.exit(1 if bad else 0)
PY
