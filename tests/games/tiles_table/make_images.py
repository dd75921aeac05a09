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
    write_png(os.path.join(here, "red.png"), 4, 4, solid((255, 0, 0, 255)))
    # Four 4 x 4 quarters: red, green (top right), blue (bottom left), white.
    quarters = [[(255, 0, 0, 255), (0, 255, 0, 255)], [(0, 0, 255, 255), (255, 255, 255, 255)]]
    write_png(os.path.join(here, "quarters.png"), 8, 8, lambda x, y: quarters[y // 4][x // 4])
