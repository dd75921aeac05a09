"""Draws the small game's pictures and writes its keyboard script (standard
library only): the snake's head (24 x 24), a body segment (20 x 20), a piece
of food (16 x 16), and the turns of the snake over the frames.

    python3 make_assets.py      rewrites project/images/*.png and keys.txt
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "games"))
from png_pixels import write_png


def disc(size, colour, rim):
    r = size / 2.0

    def pixel(x, y):
        d = math.hypot(x + 0.5 - r, y + 0.5 - r)
        if d < r - 2:
            return colour + (255,)
        if d < r:
            return rim + (255,)
        return (0, 0, 0, 0)
    return pixel


def head(x, y):
    # A disc with two eyes looking right (the sprite turns with the snake).
    if y in (7, 8, 15, 16) and x in (15, 16):
        return (20, 20, 20, 255)
    return disc(24, (90, 220, 90), (30, 120, 30))(x, y)


# The turns: every 50 frames from frame 30 on, a key is pressed for 2 frames.
TURNS = ["down", "right", "up", "right", "down", "left", "down", "right", "up", "left"]

if __name__ == "__main__":
    out = os.path.join(HERE, "project", "images")
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "head.png"), 24, 24, head)
    write_png(os.path.join(out, "body.png"), 20, 20, disc(20, (60, 180, 60), (20, 100, 20)))
    write_png(os.path.join(out, "food.png"), 16, 16, disc(16, (230, 60, 40), (150, 30, 20)))
    with open(os.path.join(HERE, "keys.txt"), "w") as keys:
        keys.write("# The snake's turns, played by both peers: FRAME press|release KEY\n")
        for n, frame in enumerate(range(30, 1400, 50)):
            key = TURNS[n % len(TURNS)]
            keys.write(f"{frame} press {key}\n{frame + 2} release {key}\n")
