"""Writes the images of this game test (standard library only).

    python3 make_images.py      rewrites images/*.png
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_pixels import solid, write_png


if __name__ == "__main__":
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
    os.makedirs(here, exist_ok=True)
    write_png(os.path.join(here, "dot.png"), 4, 4, solid((255, 255, 255, 255)))
    # 32 x 32: the left half solid, the right half clear.
    write_png(os.path.join(here, "wall.png"), 32, 32,
              lambda x, y: (255, 0, 0, 255) if x < 16 else (0, 0, 0, 0))
