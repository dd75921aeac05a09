#!/usr/bin/env bash
# The older sound system, heard through --audio-out: the 440 Hz WAV sound from
# the first frame until sound_stop at frame 60, silence, then from frame 90
# the music sound "theme.midi" as theme.mp3 of the installed folder (660 Hz)
# until its sound_stop at frame 180, then silence. From frame 200 the tone
# loops and fades out over 1000 ms at room speed 60: 62 steps, so it is still
# heard 61 frames on and silent from the 62nd; sound_volume brings it back at
# frame 280, and a fade with time 0 silences it from the next frame (300).
# The console lines come
# from the builtins' answers (expected.txt).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$GAMES/sound_legacy/expected.txt" "$WORK/console.txt"
check_py "$WORK/audio.wav" <<'PY'
import sys
from wav_tone import tone
path = sys.argv[1]
def heard(start, end, want):
    freq, rms = tone(path, start, end)
    if want == 0:
        ok = rms < 50
    else:
        ok = rms > 100 and abs(freq - want) < want * 0.02
    print("%.2f-%.2f s: %.1f Hz, RMS %.0f (want %s)" % (start, end, freq, rms, want or "silence"))
    return ok
f = 1 / 60
checks = [(0.1, 0.9, 440), (1.1, 1.45, 0), (1.75, 2.9, 660), (3.1, 3.3, 0),
          (258 * f, 261 * f, 440), (262 * f, 278 * f, 0), (282 * f, 298 * f, 440), (302 * f, 328 * f, 0)]
if not all([heard(*c) for c in checks]):
    sys.exit(1)
PY
