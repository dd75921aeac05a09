"""The mixed sound of a game run (the host's --audio-out file: 16-bit PCM):
the loudness and the frequency of a stretch of it, for tests that check what
a player would hear.

    tone(path, start, end) -> (frequency in Hz, RMS of the left channel)
    power(path, start, end, freq) -> amplitude of one frequency in the left channel
    frame_mismatches(path, full, cases, fps) -> how many stretches were off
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


def power(path, start, end, freq):
    """The amplitude of the frequency in the stretch of the left channel (the
    sine and cosine sums of a single-bin Fourier transform)."""
    with wave.open(path, "rb") as w:
        rate, channels = w.getframerate(), w.getnchannels()
        w.setpos(int(start * rate))
        frames = w.readframes(int((end - start) * rate))
    x = struct.unpack("<%dh" % (len(frames) // 2), frames)[::channels]
    re = sum(v * math.cos(2 * math.pi * freq * i / rate) for i, v in enumerate(x))
    im = sum(v * math.sin(2 * math.pi * freq * i / rate) for i, v in enumerate(x))
    return 2 * math.hypot(re, im) / max(len(x), 1)


def frame_mismatches(path, full, cases, fps=60):
    """Prints each (first frame, last frame, Hz, level) stretch that does not
    sound as asked and returns how many there were. Hz 0: silence; level None:
    heard at that pitch; else at that share of the full RMS (within 10%), the
    pitch within 2%."""
    f = 1 / fps
    bad = 0
    for start, end, want, level in cases:
        freq, rms = tone(path, start * f, end * f)
        if want == 0:
            ok = rms < 50
        elif level is None:
            ok = rms > 1000 and abs(freq - want) < want * 0.02
        else:
            ok = abs(rms - full * level) < full * level * 0.1 and abs(freq - want) < want * 0.02
        if not ok:
            print("frames %d-%d: %.1f Hz, RMS %.0f (want %s Hz at %s)" % (start, end, freq, rms, want, level))
            bad += 1
    return bad
