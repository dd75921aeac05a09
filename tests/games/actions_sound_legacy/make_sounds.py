"""Writes the sounds of this game test (standard library only): a 440 Hz
tone, the game's own sound, and a 660 Hz tone in the game's folder that
replaces it at run time.

    python3 make_sounds.py      rewrites tone.wav and bundle/high.wav
"""
import math
import os
import struct
import wave


def write_tone(path, frequency, seconds=0.25, rate=22050):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * frequency * i / rate)))
                               for i in range(int(seconds * rate))))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    os.makedirs(os.path.join(here, "bundle"), exist_ok=True)
    write_tone(os.path.join(here, "tone.wav"), 440)
    write_tone(os.path.join(here, "bundle", "high.wav"), 660)
