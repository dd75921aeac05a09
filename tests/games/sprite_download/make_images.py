"""Writes the image this game test serves to itself (standard library only).

    python3 make_images.py      rewrites bundle/cells.png
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_pixels import write_png


if __name__ == "__main__":
    bundle = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bundle")
    os.makedirs(bundle, exist_ok=True)
    # Two 4 x 2 cells side by side: red, then green.
    write_png(os.path.join(bundle, "cells.png"), 8, 2,
              lambda x, y: (255, 0, 0, 255) if x < 4 else (0, 255, 0, 255))
