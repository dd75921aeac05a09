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
    write_png(os.path.join(here, "blue.png"), 32, 32, solid((0, 0, 255, 255)))
    # The four frames of the animated particle sprite.
    frames = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 0, 255)]
    for i, colour in enumerate(frames):
        write_png(os.path.join(here, "frame%d.png" % i), 8, 8, solid(colour))
