#!/usr/bin/env bash
# The sound actions on the older sound system, heard through --audio-out: the
# 440 Hz tone loops until action_end_sound at frame 30, then silence; from
# frame 45 the sound, replaced by the game folder's 660 Hz file, loops to the
# end. Missing sounds and files are reported and the game goes on.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
python3 "$GAMES/world_check.py" "$WORK" "$GAMES/actions_sound_legacy"
check_py "$WORK/audio.wav" <<'PY'
import sys
from wav_tone import tone
path = sys.argv[1]
f = 1 / 60
bad = 0
for start, end, want in [(2 * f, 28 * f, 440), (33 * f, 43 * f, 0), (48 * f, 88 * f, 660)]:
    freq, rms = tone(path, start, end)
    ok = rms < 50 if want == 0 else (rms > 100 and abs(freq - want) < want * 0.02)
    if not ok:
        print("%.2f-%.2f s: %.1f Hz, RMS %.0f (want %s)" % (start, end, freq, rms, want or "silence")); bad += 1
sys.exit(1 if bad else 0)
PY
