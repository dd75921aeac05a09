"""The mixed sound of a game run (the host's --audio-out file: 16-bit PCM):
the loudness and the frequency of a stretch of it, for tests that check what
a player would hear.

    tone(path, start, end) -> (frequency in Hz, RMS of the left channel)
"""
import math
import struct
import wave


def tone(path, start, end):
    with wave.open(path, "rb") as w:
        rate, channels = w.getframerate(), w.getnchannels()
        w.setpos(int(start * rate))
        frames = w.readframes(int((end - start) * rate))
    samples = struct.unpack("<%dh" % (len(frames) // 2), frames)[::channels]
    if not samples:
        return 0.0, 0.0
    rms = math.sqrt(sum(s * s for s in samples) / len(samples))
    # Upward zero crossings, from the first to the last, give whole periods.
    ups = [i for i in range(1, len(samples)) if samples[i - 1] < 0 <= samples[i]]
    if len(ups) < 2:
        return 0.0, rms
    return (len(ups) - 1) * rate / (ups[-1] - ups[0]), rms
