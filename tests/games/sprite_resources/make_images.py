"""Writes the PNG images of this game test (standard library only).

    python3 make_images.py      rewrites images/*.png and bundle/*
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_pixels import solid, write_png


def red_square_kvs(size):
    """A vector sprite file: one red square shape of `size` units (twentieths
    of a pixel), no JPEG tables, one frame placing it, no masks."""
    words = [("I", 0), ("i", 1)]
    words += [("i", 1), ("i", 1)] + [("I", 0)] * 4 + [("i", 1), ("i", 1), ("i", 0), ("i", 1)]
    words += [("i", 1), ("I", 0xFF0000FF)]
    words += [("i", v) for v in (0, 0, -1, 4, 0, 2, 0, 0)]
    words += [("f", v) for v in (0, 0, size, 0, size, size, 0, size)]
    words += [("i", v) for v in (0, 1, 2, 0, 2, 3)]
    bounds = [("f", v) for v in (0, size, 0, size)]
    words += [("I", 0), ("i", 1)] + bounds + [("i", 0)] * 3
    words += [("i", 1)] + bounds
    words += [("i", 1), ("i", 0), ("i", 1), ("i", 0)] + [("i", 256)] * 4 + [("i", 0)] * 4 + bounds
    words += [("f", v) for v in (1, 0, 0, 0, 1, 0, 0, 0, 1)]
    return b"".join(struct.pack("<" + k, v) for k, v in words)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    images, bundle = os.path.join(here, "images"), os.path.join(here, "bundle")
    os.makedirs(images, exist_ok=True)
    os.makedirs(bundle, exist_ok=True)
    # The game's own sprite: 4 x 2, left half red, right half blue.
    write_png(os.path.join(images, "page.png"), 4, 2,
              lambda x, y: (255, 0, 0, 255) if x < 2 else (0, 0, 255, 255))
    write_png(os.path.join(images, "big.png"), 6, 6, solid((255, 255, 255, 255)))
    write_png(os.path.join(images, "sky.png"), 8, 8, solid((0, 128, 255, 255)))
    # Files the game loads while it runs: a 100 x 20 strip of three 33-pixel
    # cells (red, green, blue) and one white column at the right; a 5 x 5
    # yellow PNG under a GIF name; bytes that are no image.
    cells = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)]
    write_png(os.path.join(bundle, "strip.png"), 100, 20, lambda x, y: cells[min(x // 33, 3)])
    write_png(os.path.join(bundle, "pic.gif"), 5, 5, solid((255, 255, 0, 255)))
    with open(os.path.join(bundle, "junk.png"), "wb") as f:
        f.write(b"this is not an image\n")
    # A vector sprite of a red square 640 units (32 pixels) wide.
    with open(os.path.join(bundle, "square.kvs"), "wb") as f:
        f.write(red_square_kvs(640.0))
