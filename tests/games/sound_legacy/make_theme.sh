#!/usr/bin/env bash
# Makes the sound files of this game: theme.mp3 (2 s of a 660 Hz sine, mono,
# 22050 Hz, 32 kbit/s, encoded by lame), tone.wav (1.5 s of 440 Hz, 16-bit
# mono 11025 Hz), THEME.MP3 (a short WAV file under a music name) and
# theme.midi (a stand-in: MIDI music plays as the MP3 file of the same name).
# Run by hand when the fixtures change; the results are committed.
set -euo pipefail
cd "$(dirname "$0")"
python3 - <<'PY'
import math, struct, wave
def sine(path, freq, seconds, rate=22050):
    with wave.open(path, "wb") as w:
        w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(round(12000 * math.sin(2 * math.pi * freq * i / rate))))
                               for i in range(int(seconds * rate))))
sine("tone.wav", 440, 1.5, 11025)
sine("THEME.MP3", 440, 0.1, 11025)
open("theme.midi", "wb").write(b"MThd")
sine("/tmp/theme660.wav", 660, 2.0)
PY
lame --quiet -b 32 -m m /tmp/theme660.wav theme.mp3
rm -f /tmp/theme660.wav
