"""Reads the pixels of an X window dump (xwd, ZPixmap of 24 or 32 bits per
pixel) into the rows png_pixels gives, for the window tests' check scripts
(standard library only).

    python3 xwd_pixels.py FILE.xwd OUT.png   converts a dump to a PNG file
"""
import struct
import sys


def _shift(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift


def read_xwd(path):
    """Returns (width, height, rows) with rows a list of bytes, R, G, B, A per pixel."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 100:
        raise ValueError("not a window dump")
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, _, width, height, _, byte_order, _, _, _,
     bits_per_pixel, bytes_per_line, _, red_mask, green_mask, blue_mask, _, _, ncolors) = fields[:20]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError("only version 7 ZPixmap dumps of 24 or 32 bits per pixel")
    start = header_size + 12 * ncolors
    if start + bytes_per_line * height > len(data):
        raise ValueError("dump cut off")
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    masks = [(m, _shift(m)) for m in (red_mask, green_mask, blue_mask)]
    rows = []
    plain = step == 4 and order == "little" and masks == [(0xFF0000, 16), (0xFF00, 8), (0xFF, 0)]
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        row = bytearray(width * 4)
        if plain:
            # B, G, R, unused in memory: moved by slices, which is quick.
            row[0::4], row[1::4], row[2::4] = line[2::4], line[1::4], line[0::4]
            row[3::4] = b"\xff" * width
            rows.append(bytes(row))
            continue
        for x in range(width):
            value = int.from_bytes(line[x * step:x * step + step], order)
            for i, (mask, shift) in enumerate(masks):
                row[x * 4 + i] = (value & mask) >> shift
            row[x * 4 + 3] = 255
        rows.append(bytes(row))
    return width, height, rows


if __name__ == "__main__":
    import png_pixels
    w, h, rows = read_xwd(sys.argv[1])
    png_pixels.write_png(sys.argv[2], w, h, lambda x, y: rows[y][x * 4:x * 4 + 4])
