"""Writes the PNG image of this game test (standard library only).

    python3 make_images.py      rewrites images/quad.png
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_pixels import write_png


def quad(x, y):
    """16 x 16 in four 8 x 8 quarters: red, lime / blue, white."""
    if y < 8:
        return (255, 0, 0, 255) if x < 8 else (0, 255, 0, 255)
    return (0, 0, 255, 255) if x < 8 else (255, 255, 255, 255)


if __name__ == "__main__":
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
    os.makedirs(here, exist_ok=True)
    write_png(os.path.join(here, "quad.png"), 16, 16, quad)
