"""Writes the solid-colour PNG images of this game test (standard library only).

    python3 make_images.py      rewrites images/*.png
"""
import os
import struct
import zlib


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


def solid(rgba):
    return lambda x, y: rgba


if __name__ == "__main__":
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
    os.makedirs(here, exist_ok=True)
    write_png(os.path.join(here, "blue.png"), 32, 32, solid((0, 0, 255, 255)))
    write_png(os.path.join(here, "white.png"), 32, 32, solid((255, 255, 255, 255)))
    write_png(os.path.join(here, "red.png"), 32, 32, solid((255, 0, 0, 255)))
