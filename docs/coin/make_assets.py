#!/usr/bin/env python3
"""Draws the coin game's pictures and its sound (standard library only):
images/player.png, images/coin.png and sounds/coin.wav. Any paint program
or sound editor does the same job; run it again to rewrite them."""
import math
import os
import struct
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a); writes an 8-bit RGBA PNG."""
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def player(x, y):
    # A blue 32 x 32 square with a light edge.
    if x in (0, 31) or y in (0, 31):
        return (160, 200, 255, 255)
    return (40, 90, 220, 255)


def coin(x, y):
    # A gold disc of radius 8.
    d = math.hypot(x - 7.5, y - 7.5)
    if d > 8:
        return (0, 0, 0, 0)
    return (255, 215, 0, 255) if d < 6 else (200, 150, 0, 255)


def write_chime(path):
    # 0.15 s of a 880 Hz tone that fades out, 16-bit mono at 22050 Hz.
    rate = 22050
    n = int(rate * 0.15)
    samples = (int(12000 * (1 - i / n) * math.sin(2 * math.pi * 880 * i / rate)) for i in range(n))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", s) for s in samples))


if __name__ == "__main__":
    write_png(os.path.join(HERE, "images", "player.png"), 32, 32, player)
    write_png(os.path.join(HERE, "images", "coin.png"), 16, 16, coin)
    write_chime(os.path.join(HERE, "sounds", "coin.wav"))
