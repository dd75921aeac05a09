"""Writes the solid-colour PNG images of this game test (standard library only).

    python3 make_images.py      rewrites images/*.png
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_pixels import solid, write_png


if __name__ == "__main__":
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
    os.makedirs(here, exist_ok=True)
    write_png(os.path.join(here, "blue.png"), 16, 16, solid((0, 0, 255, 255)))
    write_png(os.path.join(here, "red.png"), 16, 16, solid((255, 0, 0, 255)))
    write_png(os.path.join(here, "green.png"), 16, 16, solid((0, 255, 0, 255)))
