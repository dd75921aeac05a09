#!/usr/bin/env bash
# The score, drawing, sprite, resource, sound and platform actions as a
# player sees them: the console lines of expected.txt (each no-more-lives and
# no-more-health event once, counts.txt), the pixels of the last frame, and
# the snapshot written into the local folder only.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
python3 "$GAMES/world_check.py" "$WORK" "$GAMES/actions_drawing"
if [ -e "$WORK/outside.png" ] || [ -e "$WORK/game/outside.png" ]; then
  echo "a snapshot name leading out of the local folder wrote a file"; exit 1
fi
check_py "$WORK/screenshot.png" "$WORK/local/shots/snap.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
if (w, h) != (800, 480):
    sys.exit("screenshot size %d x %d" % (w, h))
# The 640 x 480 room fills the 800 x 480 picture: x is stretched by 1.25.
def sx(x):
    return int(x * 1.25)
BLACK, RED, GREEN, BLUE, YELLOW = "000000FF", "FF0000FF", "00FF00FF", "0000FFFF", "FFFF00FF"
cases = [
    (30, 30, RED, "action_draw_rectangle after action_color(c_red)"),
    (80, 30, BLACK, "an outlined rectangle is hollow"),
    (20, 70, YELLOW, "health 50 with bar colours 0: yellow"),
    (90, 70, BLACK, "back colour 0 draws no background"),
    (20, 95, RED, "bar colour 12: red throughout"),
    (90, 95, BLUE, "back colour 14: blue"),
    (204, 14, BLUE, "sprite frame -1 is the caller's frame 1"),
    (224, 14, RED, "sprite frame 0"),
    (244, 14, GREEN, "background drawn once"),
    (252, 14, BLACK, "untiled background ends at its width"),
    (264, 14, RED, "first life image"),
    (280, 14, RED, "third life image"),
    (288, 14, BLACK, "three lives, three images"),
]
bad = []
for x, y, want, what in cases:
    got = png.pixel_at(rows, sx(x), y)
    if got != want:
        bad.append("(%d, %d): %s, want %s: %s" % (x, y, got, want, what))

# action_colour(c_lime): the outline's left edge, on whichever pixel it fell.
if GREEN not in [png.pixel_at(rows, x, 30) for x in range(sx(60) - 1, sx(60) + 2)]:
    bad.append("no lime outline near x 60")

def rgb(x, y):
    p = png.pixel_at(rows, sx(x), y)
    return int(p[0:2], 16), int(p[2:4], 16), int(p[4:6], 16)
# Gradients: blue at their first edge, yellow at the other.
for x, y, side, what in [(112, 30, "blue", "horizontal gradient's left"), (188, 30, "yellow", "horizontal gradient's right"),
                         (150, 62, "blue", "vertical gradient's top"), (150, 98, "yellow", "vertical gradient's bottom")]:
    r, g, b = rgb(x, y)
    ok = (b > 200 and r < 40 and g < 40) if side == "blue" else (r > 200 and g > 200 and b < 40)
    if not ok:
        bad.append("(%d, %d): %s, want nearly %s" % (x, y, (r, g, b), what))

# The high-score table: its lit pixels lie in the box (220, 140) to (420, 340),
# ten rows 20 pixels apart from y 140, names from x 220, scores ending at 420.
lit = [(x / 1.25, y) for y in range(130, 360) for x in range(sx(200), sx(440)) if rows[y][4 * x] > 128]
if not lit:
    bad.append("action_highscore_show drew nothing")
else:
    left, right = min(x for x, _ in lit), max(x for x, _ in lit)
    top, bottom = min(y for _, y in lit), max(y for _, y in lit)
    bands = sorted({(y - 140) // 20 for _, y in lit})
    if not (220 <= left < 224 and 410 <= right < 420 and 140 <= top < 146 and bottom < 340 and bands == list(range(10))):
        bad.append("high-score table: x %d..%d, y %d..%d, rows %s" % (left, right, top, bottom, bands))

# Each action's text is the same text drawn by draw_text 30 pixels lower.
def patch(x0, x1, y0, y1):
    return [bytes(rows[y][4 * x0:4 * x1]) for y in range(y0, y1)]
for what, x0, x1, y in [("action_draw_score", 0, sx(320), 360), ("action_draw_variable", sx(320), sx(640), 360),
                        ("action_draw_life with a long caption", sx(300), sx(640), 420)]:
    a, b = patch(x0, x1, y, y + 28), patch(x0, x1, y + 30, y + 58)
    if not any(row[i] > 128 for row in a for i in range(0, len(row), 4)):
        bad.append("%s drew nothing" % what)
    elif a != b:
        bad.append("%s differs from draw_text" % what)

# The snapshot holds the screen as drawn, at the room's size.
sw, sh, snap = png.read_png(sys.argv[2])
if (sw, sh) != (640, 480) or png.pixel_at(snap, 30, 30) != RED or png.pixel_at(snap, 5, 300) != BLACK:
    bad.append("snapshot %d x %d, (30, 30) %s, (5, 300) %s" % (sw, sh, png.pixel_at(snap, 30, 30), png.pixel_at(snap, 5, 300)))
if bad:
    sys.exit("\n".join(bad))
PY
