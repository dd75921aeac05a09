#!/usr/bin/env bash
# Shape, primitive, blending, draw-state and texture-stage builtins and the
# drawing actions, each drawn at a known place in a known colour over black:
# a pixel inside and one outside each (the cells of shapes_draw.code).
# Clearing a surface is read back in the console.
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
# (x, y, colour, what): the exact pixel (RRGGBB alone: its alpha not checked).
cases = [
    (40, 35, K, "draw_line: nothing beside it"),
    (120, 30, W, "draw_roundrect inside"),
    (90, 10, K, "draw_roundrect: its corner is cut"),
    (200, 30, W, "draw_roundrect_ext inside"),
    (172, 12, K, "draw_roundrect_ext: radius 20 cuts more than radius 10"),
    (280, 30, K, "draw_roundrect_ext outline is hollow"),
    (340, 20, W, "draw_triangle inside"),
    (385, 45, K, "draw_triangle: beyond its long side"),
    (425, 22, K, "draw_triangle outline is hollow"),
    (520, 30, W, "draw_ellipse inside"),
    (492, 12, K, "draw_ellipse: its box corner"),
    (600, 30, K, "draw_ellipse outline is hollow"),
    (660, 22, K, "draw_arrow: the shaft is thin"),
    (40, 90, W, "draw_button face"),
    (75, 90, K, "draw_button ends at its box"),
    (120, 90, W, "circle of 4 segments: centre"),
    (128, 105, K, "circle of 4 segments is a diamond"),
    (208, 105, W, "circle of 64 segments is round"),
    (255, 90, K, "between the two points"),
    (470, 97, K, "draw_line_width_colour: 10 wide"),
    (550, 90, Y, "draw_line_width_color"),
    (710, 90, K, "draw_rectangle_color outline is hollow"),
    (120, 150, K, "draw_roundrect_color outline is hollow"),
    (200, 150, B, "draw_roundrect_colour_ext"),
    (172, 132, K, "draw_roundrect_colour_ext: its corner is cut"),
    (280, 150, Y, "draw_roundrect_color_ext"),
    (340, 140, R, "draw_triangle_colour"),
    (385, 165, K, "draw_triangle_colour: beyond its long side"),
    (425, 142, K, "draw_triangle_color outline is hollow"),
    (600, 150, K, "draw_circle_color outline is hollow"),
    (680, 150, Y, "draw_ellipse_colour"),
    (652, 132, K, "draw_ellipse_colour: its box corner"),
    (760, 150, K, "draw_ellipse_color outline is hollow"),
    (20, 200, Y, "draw_vertex_colour and draw_vertex_color"),
    (65, 225, K, "beyond the vertex-coloured triangle"),
    (120, 210, Y, "draw_vertex_texture: white texture in the draw colour"),
    (200, 210, A, "draw_vertex_texture_colour and _color"),
    (280, 210, Y, "draw_set_blend_mode(bm_add): red on lime"),
    (360, 210, R, "draw_set_blend_mode(7) acts as normal"),
    (440, 210, R, "draw_set_blend_mode_ext(bm_zero, bm_src_colour): yellow times fuchsia"),
    (520, 210, A, "draw_set_colour_write_enable without red"),
    (600, 210, A, "draw_set_color_write_enable(0.5, ...) without red"),
    (735, 270, "FF8080", "draw_set_blend_mode(bm_max): red over grey"),
    (775, 270, "008080", "draw_set_blend_mode(bm_subtract): red from grey"),
    (680, 210, K, "draw_set_alpha_test drops alpha below the reference"),
    (760, 210, "CCCCCC", "draw_set_alpha_test keeps alpha above it (blended: 0.8 of white)"),
    (120, 270, W, "action_draw_ellipse filled"),
    (92, 252, K, "action_draw_ellipse: its box corner"),
    (200, 275, K, "action_draw_line: nothing beside it"),
    (260, 262, K, "action_draw_arrow: the shaft is thin"),
    (520, 270, K, "action_draw_ellipse outline is hollow"),
    (40, 330, W, "draw_rectangle with outline 0.4 is filled"),
    (120, 330, K, "draw_rectangle with outline 0.5 is hollow"),
    (200, 330, K, "draw_line_width with both ends equal draws nothing"),
    (690, 390, B, "draw_healthbar at 0: only its back"),
    (690, 420, G, "draw_healthbar at 150: full in the maximum colour"),
    (650, 450, K, "draw_healthbar below 0 without its back: nothing"),
    (750, 395, W, "action_draw_ellipse relative to the caller at 720, 380"),
    (750, 455, G, "action_draw_ellipse_gradient relative to the caller"),
    (750, 435, K, "relative action_draw_line: nothing beside it"),
    (257, 330, R, "texture_set_repeat_ext(0, true): u 0..0.5 red"),
    (272, 330, B, "texture_set_repeat_ext(0, true): u 0.5..1 blue"),
    (287, 330, R, "texture_set_repeat_ext(0, true): u 1..1.5 red again"),
    (302, 330, B, "texture_set_repeat_ext(0, true): u 1.5..2 blue again"),
    (337, 330, R, "texture_set_repeat_ext(0, false): u 0..0.5 red"),
    (367, 330, B, "texture_set_repeat_ext(0, false): u 1..1.5 clamped to blue"),
    (517, 330, R, "texture_set_interpolation_ext(0, false): no mixing before the middle"),
    (523, 330, B, "texture_set_interpolation_ext(0, false): no mixing after the middle"),
]
bad = png.exact_mismatches(rows, cases)
# Lines and outlines on whole coordinates may take the pixel on either side.
near = [
    (40, 30, W, "draw_line"),
    (280, 10, W, "draw_roundrect_ext outline"),
    (440, 10, W, "draw_triangle outline"),
    (600, 10, W, "draw_ellipse outline"),
    (720, 30, W, "draw_arrow shaft"),
    (250, 90, R, "draw_point_colour"),
    (260, 90, G, "draw_point_color"),
    (390, 90, G, "draw_line_color"),
    (710, 70, G, "draw_rectangle_color outline"),
    (120, 130, G, "draw_roundrect_color outline"),
    (440, 130, G, "draw_triangle_color outline"),
    (620, 150, G, "draw_circle_color outline"),
    (790, 150, A, "draw_ellipse_color outline"),
    (200, 270, W, "action_draw_line"),
    (320, 270, W, "action_draw_arrow shaft"),
    (520, 250, W, "action_draw_ellipse outline"),
    (750, 430, W, "action_draw_line relative to the caller"),
    (600, 330, W, "a point list of 1002 vertices: the first"),
    (620, 330, W, "a point list of 1002 vertices: the 1001st"),
]
for x, y, want, what in near:
    around = [png.pixel_at(rows, x + dx, y + dy) for dx in (-2, -1, 0, 1) for dy in (-2, -1, 0, 1)]
    if want not in around:
        bad.append("%s: no %s near (%d, %d): %s" % (what, want, x, y, sorted(set(around))))
around = [png.pixel_at(rows, 640 + dx, 330 + dy) for dx in (-2, -1, 0, 1) for dy in (-2, -1, 0, 1)]
if around != [K] * len(around):
    bad.append("a point list keeps 1001 vertices, but the 1002nd was drawn: %s" % sorted(set(around)))
# Circle precisions are clamped to 4..64 and rounded down to a multiple of 4:
# each pair of circles is drawn alike, and 4 segments differ from 64.
def circle(cx):
    return [png.pixel_at(rows, x, y) for y in range(376, 465) for x in range(cx - 44, cx + 45)]
for a, b, what in [(50, 150, "precision 3 as 4"), (250, 350, "precision 30 as 28"), (450, 550, "precision 100 as 64")]:
    if circle(a) != circle(b):
        bad.append("draw_set_circle_precision: %s" % what)
if circle(150) == circle(550):
    bad.append("draw_set_circle_precision: 4 segments drawn as 64")
# Colours spread across a shape: red on one side, blue on the other.
def rgb(x, y):
    p = png.pixel_at(rows, x, y)
    return int(p[0:2], 16), int(p[2:4], 16), int(p[4:6], 16)
def reddish(x, y):
    r, g, b = rgb(x, y)
    return r > 160 and b < 96 and g < 40
def bluish(x, y):
    r, g, b = rgb(x, y)
    return b > 160 and r < 96 and g < 40
spread = [
    (reddish, 284, 90, "draw_line_colour starts red"),
    (bluish, 336, 90, "draw_line_colour ends blue"),
    (reddish, 443, 90, "draw_line_width_colour starts red"),
    (bluish, 497, 90, "draw_line_width_colour ends blue"),
    (reddish, 630, 72, "draw_rectangle_colour: top corners red"),
    (bluish, 630, 108, "draw_rectangle_colour: bottom corners blue"),
    (reddish, 40, 150, "draw_roundrect_colour: centre red"),
    (bluish, 12, 150, "draw_roundrect_colour: edge blue"),
    (reddish, 520, 150, "draw_circle_colour: centre red"),
    (bluish, 537, 150, "draw_circle_colour: edge blue"),
    (reddish, 440, 270, "action_draw_ellipse_gradient: centre red"),
    (bluish, 412, 270, "action_draw_ellipse_gradient: edge blue"),
]
for test, x, y, what in spread:
    if not test(x, y):
        bad.append("(%d, %d): %s: %s" % (x, y, rgb(x, y), what))
# The arrow heads: wider than the shaft near the tip.
for x, y, what in [(780, 27, "draw_arrow head"), (380, 267, "action_draw_arrow head")]:
    if png.pixel_at(rows, x, y) != W:
        bad.append("(%d, %d): %s, want %s: %s" % (x, y, png.pixel_at(rows, x, y), W, what))
# Linear filtering between the red and the blue texel: a mix of both.
r, g, b = rgb(440, 330)
if not (96 <= r <= 160 and 96 <= b <= 160 and g == 0):
    bad.append("texture_set_interpolation_ext(0, true) mixes red and blue: %s" % ((r, g, b),))
# Half the draw alpha over black: a middle grey.
for x, y, what in [(40, 270, "draw_set_alpha(0.5)"), (600, 270, "draw_rectangle_colour in the draw alpha 0.5"),
                   (660, 260, "draw_vertex_colour at alpha 0.5")]:
    r, g, b = rgb(x, y)
    if not (120 <= r <= 136 and r == g == b):
        bad.append("%s over black: %s" % (what, (r, g, b)))
if bad:
    sys.exit("\n".join(bad))
PY
