"""Writes the PNG image of this game test (standard library only).

    python3 make_images.py      rewrites images/*.png
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_pixels import write_png


if __name__ == "__main__":
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
    os.makedirs(here, exist_ok=True)
    # 16 x 16: the left half red, the right half green.
    write_png(os.path.join(here, "halves.png"), 16, 16,
              lambda x, y: (255, 0, 0, 255) if x < 8 else (0, 255, 0, 255))
