"""Writes the PNG images of this game test (standard library only).

    python3 make_images.py      rewrites images/*.png
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_pixels import solid, write_png


def quad(x, y):
    """16 x 16 in four 8 x 8 quarters: red, lime / blue, white."""
    if y < 8:
        return (255, 0, 0, 255) if x < 8 else (0, 255, 0, 255)
    return (0, 0, 255, 255) if x < 8 else (255, 255, 255, 255)


if __name__ == "__main__":
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
    os.makedirs(here, exist_ok=True)
    write_png(os.path.join(here, "quad.png"), 16, 16, quad)
    # Solid 16 x 16 pictures: backgrounds 1 to 4 and the frames of a sprite.
    for name, rgba in [("red", (255, 0, 0, 255)), ("lime", (0, 255, 0, 255)), ("blue", (0, 0, 255, 255)),
                       ("white", (255, 255, 255, 255))]:
        write_png(os.path.join(here, name + ".png"), 16, 16, solid(rgba))
