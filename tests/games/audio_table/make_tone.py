"""Writes tone.wav, the sound of this game test (standard library only): one
second of a 440 Hz sine, 16-bit mono at 11025 Hz, so its length is exactly
1.0 s. low.ogg is audio_sync's one second of 330 Hz.

    python3 make_tone.py
"""
import math
import os
import struct
import wave

here = os.path.dirname(os.path.abspath(__file__))
with wave.open(os.path.join(here, "tone.wav"), "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(11025)
    w.writeframes(b"".join(struct.pack("<h", int(round(12000 * math.sin(2 * math.pi * 440 * i / 11025))))
                           for i in range(11025)))
