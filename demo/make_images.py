"""Draws the demo game's images and writes them as PNG files (standard
library only).

    python3 make_images.py      rewrites images/*.png
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "games"))
from png_pixels import write_png


CLEAR = (0, 0, 0, 0)


def grass(x, y):
    # Two greens in 16-pixel checks with a darker speck.
    light = ((x // 16) + (y // 16)) % 2 == 0
    if (x * 7 + y * 13) % 29 == 0:
        return (30, 90, 30, 255)
    return (70, 150, 60, 255) if light else (60, 135, 55, 255)


def sand(x, y):
    return (200, 180, 120, 255) if (x + y) % 9 else (180, 160, 100, 255)


def tiles(x, y):
    # Two 32 x 32 cells: stone and a water cell.
    cx, cy = x % 32, y
    if x < 32:
        edge = cx in (0, 31) or cy in (0, 31)
        return (90, 90, 100, 255) if edge else (140, 140, 150, 255)
    wave = (cy + int(3 * math.sin(cx / 5.0))) % 8 < 2
    return (120, 170, 255, 255) if wave else (40, 90, 200, 255)


def ship(x, y):
    # A triangle pointing up, 24 x 24, with its origin in the middle.
    half = (y + 1) / 2.0
    if abs(x - 11.5) <= half and y >= 2:
        inner = abs(x - 11.5) <= half - 2 and y < 22
        return (0, 230, 230, 255) if inner else (0, 90, 110, 255)
    return CLEAR


def disc(colour, edge, size):
    r = size / 2.0

    def pixel(x, y):
        d = math.hypot(x + 0.5 - r, y + 0.5 - r)
        if d <= r - 2:
            return colour
        if d <= r:
            return edge
        return CLEAR
    return pixel


def bullet(x, y):
    return (255, 255, 160, 255) if 1 <= x <= 4 else CLEAR


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "grass.png"), 64, 64, grass)
    write_png(os.path.join(out, "sand.png"), 64, 64, sand)
    write_png(os.path.join(out, "tiles.png"), 64, 32, tiles)
    write_png(os.path.join(out, "ship.png"), 24, 24, ship)
    write_png(os.path.join(out, "rock.png"), 20, 20, disc((230, 140, 40, 255), (120, 60, 20, 255), 20))
    write_png(os.path.join(out, "gem.png"), 16, 16, disc((240, 60, 200, 255), (110, 20, 90, 255), 16))
    write_png(os.path.join(out, "bullet.png"), 6, 12, bullet)
