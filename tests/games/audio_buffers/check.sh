#!/usr/bin/env bash
# Buffer sounds and play queues through a packed game: the buffer sound of one
# second of 440 Hz (16-bit stereo at 22050 Hz) plays from the first frame; the
# queue of two quarter seconds of 660 Hz plays from frame 80 and reports each
# buffer once it has played; a queue freed with two buffers reports both as
# shut down. The console lines are the builtins' answers (expected.txt).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$GAMES/audio_buffers/expected.txt" "$WORK/console.txt"
check_py "$WORK/audio.wav" <<'PY'
import sys
from wav_tone import tone
path = sys.argv[1]
def heard(start, end, want):
    freq, rms = tone(path, start, end)
    ok = rms < 50 if want == 0 else (rms > 100 and abs(freq - want) < want * 0.02)
    print("%.2f-%.2f s: %.1f Hz, RMS %.0f (want %s)" % (start, end, freq, rms, want or "silence"))
    return ok
f = 1 / 60
checks = [(0.05, 0.95, 440), (1.05, 80 * f, 0), (83 * f, 80 * f + 0.45, 660), (80 * f + 0.6, 2.9, 0)]
if not all([heard(*c) for c in checks]):
    sys.exit(1)
PY
