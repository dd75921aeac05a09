#!/usr/bin/env bash
# Sprite, background, surface and text drawing builtins, each drawing the
# quartered picture (red, lime / blue, white) or a block glyph at a known
# place: a pixel of each quarter, or inside and outside the glyph (the cells
# of images_draw.code); then rounded indices, sub-images and corner ids.
# Copies between surfaces and the errors of missing resources are in the
# console.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
python3 "$GAMES/world_check.py" "$WORK" "$(dirname "$0")"
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
if (w, h) != (800, 480):
    sys.exit("screenshot size %d x %d" % (w, h))
K, W, R, G, B = "000000FF", "FFFFFFFF", "FF0000FF", "00FF00FF", "0000FFFF"
Y, A = "FFFF00FF", "00FFFFFF"
# The picture at x, y scaled by s: its four quarters and a pixel beyond it.
def quarters(x, y, s, colours, what):
    q = 4 * s
    return [(x + q, y + q, colours[0], what + ": top left"), (x + 3 * q, y + q, colours[1], what + ": top right"),
            (x + q, y + 3 * q, colours[2], what + ": bottom left"), (x + 3 * q, y + 3 * q, colours[3], what + ": bottom right"),
            (x + 4 * q + 2, y + q, K, what + ": nothing to its right")]
# Rotated by 90 degrees about x, y: the picture lies above x, y, turned left.
def turned(x, y, s, colours, what):
    q = 4 * s
    return [(x + q, y - q, colours[0], what + ": top left"), (x + q, y - 3 * q, colours[1], what + ": top right"),
            (x + 3 * q, y - q, colours[2], what + ": bottom left"), (x + 3 * q, y - 3 * q, colours[3], what + ": bottom right"),
            (x + q, y + 2, K, what + ": nothing below")]
# Tiled over a 48 x 48 surface from 4, 4 at scale 1, or from 0, 0 at scale 2.
def tiled(x, y, what):
    return [(x + 2, y + 2, W, what + ": the tile before 4, 4"), (x + 6, y + 6, R, what + ": first tile"),
            (x + 14, y + 6, G, what + ": first tile, right"), (x + 6, y + 14, B, what + ": first tile, below"),
            (x + 22, y + 22, R, what + ": the next tile"), (x + 50, y + 20, K, what + ": the surface ends")]
def tiled2(x, y, what):
    return [(x + 4, y + 4, R, what + ": first tile"), (x + 20, y + 4, G, what + ": first tile, right"),
            (x + 4, y + 20, B, what + ": first tile, below"), (x + 20, y + 20, W, what + ": first tile, bottom right"),
            (x + 36, y + 36, R, what + ": the next tile")]
QUAD = (R, G, B, W)
cases = (quarters(10, 10, 2, QUAD, "draw_sprite_stretched")
         + quarters(90, 10, 2, (R, G, K, Y), "draw_sprite_stretched_ext in yellow")
         + [(174, 14, G, "draw_sprite_part: the top right quarter"), (180, 14, K, "draw_sprite_part: 8 wide"),
            (174, 20, K, "draw_sprite_part: 8 high")]
         + [(258, 18, R, "draw_sprite_part_ext: the white quarter in red at scale 2"), (268, 18, K, "draw_sprite_part_ext: 16 wide")]
         + turned(330, 50, 2, QUAD, "draw_sprite_general at 90 degrees")
         + quarters(410, 10, 2, QUAD, "draw_sprite_pos")
         + tiled(570, 10, "draw_sprite_tiled") + tiled2(650, 10, "draw_sprite_tiled_ext")
         + turned(10, 110, 2, QUAD, "draw_background_ext at 90 degrees")
         + quarters(90, 70, 2, (R, G, K, Y), "draw_background_stretched_ext in yellow")
         + [(174, 74, B, "draw_background_part: the bottom left quarter"), (180, 74, K, "draw_background_part: 8 wide")]
         + [(258, 78, G, "draw_background_part_ext: the top right quarter at scale 2"), (268, 78, K, "draw_background_part_ext: 16 wide")]
         + quarters(330, 70, 2, (R, K, K, R), "draw_background_general in red")
         + tiled(410, 70, "draw_background_tiled") + tiled2(490, 70, "draw_background_tiled_ext")
         + quarters(10, 130, 2, (R, G, K, Y), "draw_surface_stretched_ext in yellow")
         + [(98, 138, G, "draw_surface_part_ext: the white quarter in lime at scale 2"), (108, 138, K, "draw_surface_part_ext: 16 wide")]
         + turned(170, 170, 2, QUAD, "draw_surface_general at 90 degrees")
         + tiled(250, 130, "draw_surface_tiled") + tiled2(330, 130, "draw_surface_tiled_ext")
         + [(655, 75, G, "draw_background(2.5, ...) draws background 2"), (735, 75, W, "draw_background(3.5, ...) draws background 4"),
            (415, 135, G, "draw_sprite sub-image -1.5: the instance's frame 1"),
            (495, 135, B, "draw_sprite_pos sub-image -1: the last frame"),
            (570, 130, "FEFFFEFF", "shader_enable_corner_id: the top-left corner's red and blue bits clear"),
            (650, 130, W, "corner ids off: white"),
            (704, 404, K, "parts of a skeleton sprite are refused and draw nothing"),
            (96, 405, W, "draw_set_halign(1.9) centres: the block starts 5 left"), (103, 405, W, "centred: its right part"),
            (106, 405, K, "centred: it ends 5 right"), (205, 405, W, "draw_set_halign(-1) is left"),
            (196, 405, K, "left: nothing before x (its edge pixels aside)"), (305, 430, W, "draw_set_valign(2.5) is bottom"),
            (305, 445, K, "bottom: nothing below y"),
            (405, 405, W, "action_draw_text relative to the caller at 400, 380"), (396, 405, K, "relative: nothing left of x 400"),
            (575, 405, K, "separation 30: a gap after the first line"), (575, 415, W, "separation 30: the second line"),
            (625, 430, K, "separation 30 at y scale 2: a gap"), (625, 445, W, "separation 30 at y scale 2: 60 lower"),
            (515, 405, W, "action_draw_text_transformed relative to the caller"), (525, 405, K, "relative: 20 wide")]
         + [(18, 205, W, "draw_text_ext_transformed: the first line, 20 wide"), (35, 205, K, "draw_text_ext_transformed: the space wrapped"),
            (18, 224, W, "draw_text_ext_transformed: the second line"),
            (95, 205, R, "draw_text_color"), (102, 205, K, "draw_text_color: 10 wide"),
            (175, 230, G, "draw_text_transformed_colour: 38 high"), (175, 245, K, "draw_text_transformed_colour: ends"),
            (260, 225, B, "draw_text_transformed_color at 90 degrees"), (255, 235, K, "draw_text_transformed_color: nothing below"),
            (335, 205, Y, "draw_text_ext_color: the first line"), (335, 224, Y, "draw_text_ext_color: the second line"),
            (352, 205, K, "draw_text_ext_color: the space wrapped"),
            (424, 230, A, "draw_text_ext_transformed_color at scale 2"), (433, 205, K, "draw_text_ext_transformed_color: 20 wide"),
            (495, 205, W, "action_draw_text"), (502, 205, K, "action_draw_text: 10 wide"),
            (585, 205, W, "action_draw_text_transformed at x scale 2"), (592, 205, K, "action_draw_text_transformed: 20 wide")])
# Half the alpha over black: a middle grey.
HALF = [(34, 284, "draw_sprite_stretched_ext"), (98, 268, "draw_sprite_part_ext"), (178, 268, "draw_sprite_general"),
        (274, 284, "draw_sprite_pos"), (354, 284, "draw_background_ext"), (434, 284, "draw_background_stretched_ext"),
        (498, 268, "draw_background_part_ext"), (578, 268, "draw_background_general"),
        (674, 284, "draw_surface_stretched_ext"), (738, 268, "draw_surface_part_ext"), (18, 328, "draw_surface_general"),
        (95, 328, "draw_text_color"), (175, 328, "draw_text_transformed_colour"), (255, 328, "draw_text_ext_color"),
        (335, 328, "draw_text_ext_transformed_color"), (434, 344, "draw_sprite_stretched in the draw alpha"),
        (494, 324, "draw_sprite_part in the draw alpha"), (574, 324, "draw_background_part in the draw alpha"),
        (674, 344, "draw_surface_stretched in the draw alpha"), (735, 328, "draw_text_ext_transformed in the draw alpha")]
bad = []
for x, y, what in HALF:
    p = png.pixel_at(rows, x, y)
    r, g, b = int(p[0:2], 16), int(p[2:4], 16), int(p[4:6], 16)
    if not (120 <= r <= 136 and r == g == b):
        bad.append("(%d, %d): %s, want a middle grey: %s at alpha 0.5" % (x, y, p, what))
bad += png.exact_mismatches(rows, cases)
if bad:
    sys.exit("\n".join(bad))
PY
