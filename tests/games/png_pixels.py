"""Reads the pixels of an 8-bit RGBA or RGB PNG file, for the game tests' check
scripts, and writes 8-bit RGBA PNG files, for the make_images.py scripts that
draw the images of the games (standard library only).

    python3 png_pixels.py FILE.png      prints "WIDTH HEIGHT" and the colour
                                        counts as "RRGGBBAA COUNT" lines
"""
import struct
import sys
import zlib


def read_png(path):
    """Returns (width, height, rows) with rows a list of bytes, R, G, B, A per pixel."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, b"", None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise ValueError("chunk cut off")
        if zlib.crc32(kind + body) != struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]:
            raise ValueError("bad chunk checksum")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise ValueError("no IHDR")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError("only 8-bit RGB or RGBA without interlacing")
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
            elif kind != 0:
                raise ValueError("bad filter type")
        prev = line
        if bpp == 3:
            line = bytearray(b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, stride, 3)))
        rows.append(bytes(line))
    return width, height, rows


def pixel_at(rows, x, y):
    """The pixel at (x, y) of read_png's rows as "RRGGBBAA"."""
    return rows[y][x * 4:x * 4 + 4].hex().upper()


def mismatches(rows, cases, tolerance=4):
    """Prints each (x, y, (r, g, b), what) case whose pixel is off by more
    than the tolerance in a channel, and returns how many there were."""
    bad = 0
    for x, y, want, what in cases:
        got = pixel_at(rows, x, y)
        rgb = tuple(int(got[i:i + 2], 16) for i in (0, 2, 4))
        if any(abs(a - b) > tolerance for a, b in zip(rgb, want)):
            print("(%d, %d): %s, want %s: %s" % (x, y, got, want, what))
            bad += 1
    return bad


def exact_mismatches(rows, cases):
    """The lines "(x, y): got, want WANT: what" of each (x, y, "RRGGBBAA",
    what) case whose pixel differs; a want of six digits leaves the alpha
    unchecked."""
    lines = []
    for x, y, want, what in cases:
        got = pixel_at(rows, x, y)
        if got[:len(want)] != want:
            lines.append("(%d, %d): %s, want %s: %s" % (x, y, got, want, what))
    return lines


def count_colour(rows, colour, x0, x1, y0, y1):
    """How many pixels of the rectangle x0 <= x < x1, y0 <= y < y1 are colour
    ("RRGGBBAA")."""
    return sum(pixel_at(rows, x, y) == colour for x in range(x0, x1) for y in range(y0, y1))


def lit(rows, x0, x1, y0, y1, background="000000FF"):
    """True when any pixel of the rectangle x0 <= x < x1, y0 <= y < y1 is not
    the background ("RRGGBBAA")."""
    return any(pixel_at(rows, x, y) != background for y in range(y0, y1) for x in range(x0, x1))


def colour_counts(rows):
    counts = {}
    for row in rows:
        for i in range(0, len(row), 4):
            key = row[i:i + 4].hex().upper()
            counts[key] = counts.get(key, 0) + 1
    return counts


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
    """A pixel function for write_png: one colour everywhere."""
    return lambda x, y: rgba


if __name__ == "__main__":
    w, h, rows = read_png(sys.argv[1])
    print(w, h)
    for key, n in sorted(colour_counts(rows).items()):
        print(key, n)
