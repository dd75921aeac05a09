"""Writes the 10 x 10 block of this game test (standard library only).

    python3 make_images.py      rewrites images/block.png
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_pixels import solid, write_png


if __name__ == "__main__":
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
    os.makedirs(here, exist_ok=True)
    write_png(os.path.join(here, "block.png"), 10, 10, solid((255, 255, 255, 255)))
