"""Writes the PNG images of this game test (standard library only).

    python3 make_images.py      rewrites images/*.png
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_pixels import solid, write_png


if __name__ == "__main__":
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
    os.makedirs(here, exist_ok=True)
    # A 10 x 16 sprite frame is the tallest picture, so it lies at 0, 0 of the
    # page; the 20 x 10 background follows 2 pixels to its right, at 12, 0,
    # on a page of 32 x 16.
    write_png(os.path.join(here, "tall.png"), 10, 16, solid((255, 0, 0, 255)))
    write_png(os.path.join(here, "wide.png"), 20, 10, solid((0, 255, 0, 255)))
