"""Writes the PNG images of this game test (standard library only).

    python3 make_images.py      rewrites images/*.png and bundle/*.png
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_pixels import solid, write_png


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    images, bundle = os.path.join(here, "images"), os.path.join(here, "bundle")
    os.makedirs(images, exist_ok=True)
    os.makedirs(bundle, exist_ok=True)
    # An 8 x 8 sprite of two frames, red then blue; an 8 x 8 green background.
    write_png(os.path.join(images, "red.png"), 8, 8, solid((255, 0, 0, 255)))
    write_png(os.path.join(images, "blue.png"), 8, 8, solid((0, 0, 255, 255)))
    write_png(os.path.join(images, "green.png"), 8, 8, solid((0, 255, 0, 255)))
    # Files that replace a sprite (16 x 4) and a background (12 x 12) at run time.
    write_png(os.path.join(bundle, "wide.png"), 16, 4, solid((255, 255, 255, 255)))
    write_png(os.path.join(bundle, "square.png"), 12, 12, solid((255, 255, 255, 255)))
