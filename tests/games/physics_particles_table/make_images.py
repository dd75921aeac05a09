"""Writes the PNG image of this game test (standard library only).

    python3 make_images.py      rewrites images/white.png
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_pixels import solid, write_png


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    os.makedirs(os.path.join(here, "images"), exist_ok=True)
    # An 8 x 8 white sprite: drawn particles take their colour from the vertices.
    write_png(os.path.join(here, "images", "white.png"), 8, 8, solid((255, 255, 255, 255)))
