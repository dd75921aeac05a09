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
    write_png(os.path.join(here, "blue.png"), 32, 32, solid((0, 0, 255, 255)))
    write_png(os.path.join(here, "white.png"), 32, 32, solid((255, 255, 255, 255)))
    write_png(os.path.join(here, "magenta.png"), 16, 16, solid((255, 0, 255, 255)))
    # An 8 x 8 sprite of three frames; the green one's two left columns are
    # clear, so its page entry is trimmed and drawn two pixels in.
    write_png(os.path.join(here, "frame_red.png"), 8, 8, solid((255, 0, 0, 255)))
    write_png(os.path.join(here, "frame_green.png"), 8, 8, lambda x, y: (0, 255, 0, 255) if x >= 2 else (0, 0, 0, 0))
    write_png(os.path.join(here, "frame_yellow.png"), 8, 8, solid((255, 255, 0, 255)))
    # Three 32 x 32 cells side by side: red, green, yellow.
    cells = [(255, 0, 0, 255), (0, 255, 0, 255), (255, 255, 0, 255)]
    write_png(os.path.join(here, "tiles.png"), 96, 32, lambda x, y: cells[x // 32])
