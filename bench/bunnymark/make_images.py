"""Draws the bunny (24 x 32, standard library only).

    python3 make_images.py      rewrites project/images/bunny.png
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "games"))
from png_pixels import write_png


def bunny(x, y):
    cx = x + 0.5
    ears = (abs(cx - 8) < 2.5 or abs(cx - 16) < 2.5) and 1 <= y < 14
    head = math.hypot(cx - 12, y + 0.5 - 17) < 7
    body = math.hypot((cx - 12) / 9.0, (y + 0.5 - 25) / 6.5) < 1
    if ears or head or body:
        eye = y in (15, 16) and x in (9, 14)
        return (40, 20, 20, 255) if eye else (250, 245, 240, 255)
    return (0, 0, 0, 0)


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "project", "images")
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "bunny.png"), 24, 32, bunny)
