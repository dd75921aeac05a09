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
    write_png(os.path.join(here, "block.png"), 16, 16, solid((128, 128, 128, 255)))
    # 20 x 20 pixels, only a small triangle in the top-left corner shows.
    write_png(os.path.join(here, "corner.png"), 20, 20,
              lambda x, y: (255, 255, 255, 255) if x + y < 8 else (0, 0, 0, 0))
