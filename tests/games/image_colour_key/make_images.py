"""Writes the PNG images of this game test (standard library only): grey and
RGB images of 4, 8 and 16 bits whose tRNS chunk names a colour key, and a
palette one.

    python3 make_images.py      rewrites bundle/*.png

Each image is 4 x 2: the left column holds the key colour, the others a
colour close to it (at 16 bits, one whose high byte equals the key's).
"""
import os
import struct
import zlib


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def write(path, depth, colour, rows, extra=b""):
    """rows: the packed bytes of each row (without the filter byte)."""
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", 4, len(rows), depth, colour, 0, 0, 0)))
        f.write(extra)
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def row16(values):
    return b"".join(struct.pack(">H", v) for v in values)


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bundle")
    os.makedirs(out, exist_ok=True)
    # Grey, 4 bits: key 5 (0x55), the others 10 (0xAA).
    g4 = bytes([0x5A, 0xAA])
    write(os.path.join(out, "grey4.png"), 4, 0, [g4, g4], chunk(b"tRNS", struct.pack(">H", 5)))
    # Grey, 8 bits: key 0x40, the others 0xC0.
    g8 = bytes([0x40, 0xC0, 0xC0, 0xC0])
    write(os.path.join(out, "grey8.png"), 8, 0, [g8, g8], chunk(b"tRNS", struct.pack(">H", 0x40)))
    # Grey, 16 bits: key 0x1234, the others 0x1299 (both 0x12 in 8 bits).
    g16 = row16([0x1234, 0x1299, 0x1299, 0x1299])
    write(os.path.join(out, "grey16.png"), 16, 0, [g16, g16], chunk(b"tRNS", struct.pack(">H", 0x1234)))
    # RGB, 8 bits: key magenta, the others one step off it.
    c8 = bytes([255, 0, 255] + [255, 0, 254] * 3)
    write(os.path.join(out, "rgb8.png"), 8, 2, [c8, c8], chunk(b"tRNS", struct.pack(">HHH", 255, 0, 255)))
    # RGB, 16 bits: key (0x1111, 0x2222, 0x3333), the others differ in the
    # low byte of blue only.
    c16 = row16([0x1111, 0x2222, 0x3333] + [0x1111, 0x2222, 0x3344] * 3)
    write(os.path.join(out, "rgb16.png"), 16, 2, [c16, c16],
          chunk(b"tRNS", struct.pack(">HHH", 0x1111, 0x2222, 0x3333)))
    # Palette, 8 bits: index 0 (green) transparent, index 1 (blue) opaque.
    p8 = bytes([0, 1, 1, 1])
    write(os.path.join(out, "palette8.png"), 8, 3, [p8, p8],
          chunk(b"PLTE", bytes([0, 255, 0, 0, 0, 255])) + chunk(b"tRNS", bytes([0])))
