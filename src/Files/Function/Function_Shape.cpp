// The shape, clearing and primitive builtins: each converts its arguments and
// calls one drawing primitive of the graphics engine. None returns a value.
#include <cmath>

#include "Files/Base/Colour.h"
#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"

namespace {

// A texture value: a texture id, -1, or the handle of a page entry. Whole
// numbers keep 64 bits so a handle is never cut.
int64_t TextureValue(int argc, const RValue* arg, int i) {
  // The texture builtins hand their values out as pointer values.
  if (i < argc && RValue_Kind(&arg[i]) == VALUE_PTR) return static_cast<int64_t>(Code_GetArgPointer(arg, i));
  // Rounds to the nearest whole number, halves to even in the default rounding mode, so 2.5 gives
  // 2, 3.5 gives 4 and the -1 for no texture stays -1. The value stays a double until the 64-bit
  // conversion; a double holds whole numbers exactly up to 2 to the 53rd, where a float would
  // already lose digits above 16777216.
  const double v = std::nearbyint(Code_GetArgRealOrZero(argc, arg, i));
  // The -2 handed over here differs from the -1 that F_DrawPrimitiveBegin uses for an untextured
  // primitive, so the two cannot be confused.
  return Real_WithinToInt64(v, -2);
}

// The common parameter list of the handlers below. Result and the two instances stay unnamed
// because no shape reads them, while argc and arg must keep these names since the handler bodies
// use them. The macro is undefined again after the last handler so that it does not leak into
// later code.
#define SHAPE_ARGS RValue&, CInstance*, CInstance*, int argc, RValue* arg

// Passes arguments 0 and 1 on as the position. Like the other handlers here it makes no check of
// argc itself; argc goes to the getters with each index instead.
void F_DrawPoint(SHAPE_ARGS) {
  GR_Draw_Point(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1));
}
// The four coordinates go through in script order, as two pairs.
void F_DrawLine(SHAPE_ARGS) {
  GR_Draw_Line(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
               Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3));
}
// Arguments 0 to 3 are the same two pairs as in F_DrawLine, and argument 4 adds the width as a
// real, so fractional widths are kept.
void F_DrawLineWidth(SHAPE_ARGS) {
  GR_Draw_Line_Width(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                     Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                     Code_GetArgSingleOrZero(argc, arg, 4));
}
// Scripts give the flag last, but the engine call takes it first, so argument 4 leads. For example
// draw_rectangle(10, 20, 50, 60, 1) becomes GR_Draw_Rectangle with the flag made from the 1, then
// 10, 20, 50, 60.
void F_DrawRectangle(SHAPE_ARGS) {
  GR_Draw_Rectangle(Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 0),
                    Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                    Code_GetArgSingleOrZero(argc, arg, 3));
}
// The corner radii are fixed at 10 by 10, in the places where F_DrawRoundRectExt passes arguments
// 4 and 5. So draw_roundrect(0, 0, 100, 50, 1) makes the same engine call as draw_roundrect_ext(0,
// 0, 100, 50, 10, 10, 1).
void F_DrawRoundRect(SHAPE_ARGS) {
  GR_Draw_RoundRect(Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 0),
                    Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                    Code_GetArgSingleOrZero(argc, arg, 3), 10.0f, 10.0f);
}
// The two radii take places 4 and 5 of the script call, which moves the flag from 4 to 6. Changing
// one index here means checking the argument count in kShapes too.
void F_DrawRoundRectExt(SHAPE_ARGS) {
  GR_Draw_RoundRect(Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 0),
                    Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                    Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4),
                    Code_GetArgSingleOrZero(argc, arg, 5));
}
// Three coordinate pairs fill arguments 0 to 5, so the flag is argument 6 and again goes to the
// engine first.
void F_DrawTriangle(SHAPE_ARGS) {
  GR_Draw_Triangle(Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 0),
                   Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                   Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4),
                   Code_GetArgSingleOrZero(argc, arg, 5));
}
// A circle needs just a centre and one radius, which puts the flag at argument 3.
void F_DrawCircle(SHAPE_ARGS) {
  GR_Draw_Circle(Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 0),
                 Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2));
}
// Four reals come before the flag, laid out as in F_DrawRectangle.
void F_DrawEllipse(SHAPE_ARGS) {
  GR_Draw_Ellipse(Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 0),
                  Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                  Code_GetArgSingleOrZero(argc, arg, 3));
}
// An arrow has no flag: its fifth argument is a real and is passed last, in script order.
void F_DrawArrow(SHAPE_ARGS) {
  GR_Draw_Arrow(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                Code_GetArgSingleOrZero(argc, arg, 4));
}
// Same argument layout as F_DrawRectangle, with the flag at 4 moved to the front.
void F_DrawButton(SHAPE_ARGS) {
  GR_Draw_Button(Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 0),
                 Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                 Code_GetArgSingleOrZero(argc, arg, 3));
}
// Reorders eleven script arguments. Colours 5, 6 and 7 go first with a derived middle colour
// between 6 and 7, then the reals 0 to 4, then the whole number 8 and the flags 9 and 10.
void F_DrawHealthbar(SHAPE_ARGS) {
  const uint32_t minColour = Code_GetArgBitsRoundedSingleOrZero(argc, arg, 6),
                 maxColour = Code_GetArgBitsRoundedSingleOrZero(argc, arg, 7);
  // Scripts give colours for the two ends only. The one between them is mixed here with weight
  // 0.5, and the engine receives the three in the order low, middle, high.
  const uint32_t midColour = Colour_Merge(minColour, maxColour, 0.5f);
  GR_Draw_Healthbar(Code_GetArgBitsRoundedSingleOrZero(argc, arg, 5), minColour, midColour, maxColour,
                    Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                    Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                    Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 8),
                    Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 9),
                    Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 10));
}
// Draws a path either where it was defined or at a given position, after checking that the path
// exists. A missing path is reported as an error and nothing is drawn.
void F_DrawPath(SHAPE_ARGS) {
  const int32_t index = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  if (!Path_Exists(index)) {
    Code_RuntimeError("Trying to drawn non-existing path.", false);
    return;
  }
  const CPath* path = Path_Get(Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 0));
  // A null path at this point ends the call without a report, unlike the missing index above. The
  // test must stay before the calls to Draw, which go through this pointer.
  if (path == nullptr) return;
  // With flag 3 set, arguments 1 and 2 are not read and zeros are passed. So draw_path(p, 100, 50,
  // 1) calls Draw(true, 0, 0), while draw_path(p, 100, 50, 0) calls Draw(false, 100, 50).
  if (Code_GetArgFlagAtLeastOrZero(argc, arg, 3))
    path->Draw(true, 0.0f, 0.0f);
  else
    path->Draw(false, Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2));
}
// Setting the top byte makes the clear fully opaque whatever the script put there: colour
// 0x00336699 is passed as 0xFF336699.
void F_DrawClear(SHAPE_ARGS) { GR_Draw_Clear(Code_GetArgBitsRoundedSingleOrZero(argc, arg, 0) | 0xFF000000u); }
// Here the script chooses the alpha, so it travels as a separate real and the top byte of the
// colour is not forced.
void F_DrawClearAlpha(SHAPE_ARGS) {
  GR_Draw_Clear_Alpha(Code_GetArgBitsRoundedSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1));
}
// The precision is engine state: none of the circle and ellipse handlers passes one, so it has to
// be set by a call of its own before drawing.
void F_DrawSetCirclePrecision(SHAPE_ARGS) { GR_Set_Circle_Precision(Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 0)); }

// In the coloured variants the colours follow the coordinates in the script call but come first in
// the engine call: draw_point_colour(5, 6, c) passes c, 5, 6.
void F_DrawPointColour(SHAPE_ARGS) {
  GR_Draw_Point_Colour(Code_GetArgBitsRoundedSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 0),
                       Code_GetArgSingleOrZero(argc, arg, 1));
}
// One colour for each of the two ends, from arguments 4 and 5.
void F_DrawLineColour(SHAPE_ARGS) {
  GR_Draw_Line_Colour(Code_GetArgBitsRoundedSingleOrZero(argc, arg, 4),
                      Code_GetArgBitsRoundedSingleOrZero(argc, arg, 5), Code_GetArgSingleOrZero(argc, arg, 0),
                      Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                      Code_GetArgSingleOrZero(argc, arg, 3));
}
// The width sits at argument 4, so the two colours are one place later than in F_DrawLineColour,
// at 5 and 6.
void F_DrawLineWidthColour(SHAPE_ARGS) {
  GR_Draw_Line_Width_Colour(Code_GetArgBitsRoundedSingleOrZero(argc, arg, 5),
                            Code_GetArgBitsRoundedSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 0),
                            Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                            Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4));
}
// Takes four colours, arguments 4 to 7, and here the flag goes last in the engine call, not first
// as in F_DrawRectangle. C++ converts numbers and flags into one another silently, so a mixed-up
// order could still compile.
void F_DrawRectangleColour(SHAPE_ARGS) {
  GR_Draw_Rectangle_Colour(Code_GetArgBitsRoundedSingleOrZero(argc, arg, 4),
                           Code_GetArgBitsRoundedSingleOrZero(argc, arg, 5),
                           Code_GetArgBitsRoundedSingleOrZero(argc, arg, 6),
                           Code_GetArgBitsRoundedSingleOrZero(argc, arg, 7), Code_GetArgSingleOrZero(argc, arg, 0),
                           Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                           Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 8));
}
// Two colours come first, then the flag, then the coordinates, with the same fixed 10 by 10 radii
// as F_DrawRoundRect.
void F_DrawRoundRectColour(SHAPE_ARGS) {
  GR_Draw_RoundRect_Colour(Code_GetArgBitsRoundedSingleOrZero(argc, arg, 4),
                           Code_GetArgBitsRoundedSingleOrZero(argc, arg, 5),
                           Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 0),
                           Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                           Code_GetArgSingleOrZero(argc, arg, 3), 10.0f, 10.0f);
}
// The radii at 4 and 5 push the colours to 6 and 7 and the flag to 8; otherwise the engine call is
// that of F_DrawRoundRectColour.
void F_DrawRoundRectColourExt(SHAPE_ARGS) {
  GR_Draw_RoundRect_Colour(Code_GetArgBitsRoundedSingleOrZero(argc, arg, 6),
                           Code_GetArgBitsRoundedSingleOrZero(argc, arg, 7),
                           Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 8), Code_GetArgSingleOrZero(argc, arg, 0),
                           Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                           Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4),
                           Code_GetArgSingleOrZero(argc, arg, 5));
}
// After the three coordinate pairs come three colours, one for each corner, and then the flag at
// 9.
void F_DrawTriangleColour(SHAPE_ARGS) {
  GR_Draw_Triangle_Colour(
      Code_GetArgBitsRoundedSingleOrZero(argc, arg, 6), Code_GetArgBitsRoundedSingleOrZero(argc, arg, 7),
      Code_GetArgBitsRoundedSingleOrZero(argc, arg, 8), Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 9),
      Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
      Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
      Code_GetArgSingleOrZero(argc, arg, 4), Code_GetArgSingleOrZero(argc, arg, 5));
}
// Two colours at 3 and 4 follow the centre and radius, and the flag is argument 5.
void F_DrawCircleColour(SHAPE_ARGS) {
  GR_Draw_Circle_Colour(Code_GetArgBitsRoundedSingleOrZero(argc, arg, 3),
                        Code_GetArgBitsRoundedSingleOrZero(argc, arg, 4),
                        Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 5), Code_GetArgSingleOrZero(argc, arg, 0),
                        Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2));
}
// Four reals come first, so the colours and the flag sit one place later than for the circle.
void F_DrawEllipseColour(SHAPE_ARGS) {
  GR_Draw_Ellipse_Colour(Code_GetArgBitsRoundedSingleOrZero(argc, arg, 4),
                         Code_GetArgBitsRoundedSingleOrZero(argc, arg, 5),
                         Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 6), Code_GetArgSingleOrZero(argc, arg, 0),
                         Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                         Code_GetArgSingleOrZero(argc, arg, 3));
}

// Starts an untextured primitive by passing -1 as the texture. The vertex handlers name no
// primitive, so they act on the one begun last: a script calls begin, then a vertex builtin for
// each point, then end.
void F_DrawPrimitiveBegin(SHAPE_ARGS) { GR_Primitive_Begin(Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 0), -1); }
// The texture goes through TextureValue and not through a getter for singles, since a handle may
// need more digits than a float can hold.
void F_DrawPrimitiveBeginTexture(SHAPE_ARGS) {
  GR_Primitive_Begin(Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 0), TextureValue(argc, arg, 1));
}
void F_DrawVertex(SHAPE_ARGS) {
  GR_Primitive_Vertex(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1));
}
// Colour is argument 2 and alpha argument 3; the engine takes the colour first and the alpha last,
// with the position between them.
void F_DrawVertexColour(SHAPE_ARGS) {
  GR_Primitive_Vertex_Colour(Code_GetArgBitsRoundedSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 0),
                             Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 3));
}
// Arguments 2 and 3 are the texture coordinates. They matter for a primitive begun with a texture.
void F_DrawVertexTexture(SHAPE_ARGS) {
  GR_Primitive_Vertex_Texture(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                              Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3));
}
// Colour 4 moves to the front and alpha 5 stays last, with position and texture coordinates
// between them.
void F_DrawVertexTextureColour(SHAPE_ARGS) {
  GR_Primitive_Vertex_Texture_Colour(Code_GetArgBitsRoundedSingleOrZero(argc, arg, 4),
                                     Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                                     Code_GetArgSingleOrZero(argc, arg, 2), Code_GetArgSingleOrZero(argc, arg, 3),
                                     Code_GetArgSingleOrZero(argc, arg, 5));
}
// Spells out its parameters instead of using SHAPE_ARGS because it reads neither argc nor arg,
// which would otherwise be named but unused.
void F_DrawPrimitiveEnd(RValue&, CInstance*, CInstance*, int, RValue*) { GR_Primitive_End(); }

#undef SHAPE_ARGS

// The number in each record is the argument count, one more than the highest index its handler
// reads: F_DrawHealthbar reads up to argument 10 and is listed with 11. Coloured builtins appear
// twice, under both spellings and with one shared handler, so a change to a count has to be made
// in both records.
constexpr BuiltinRecord kShapes[] = {
    {"draw_point", F_DrawPoint, 2},
    {"draw_line", F_DrawLine, 4},
    {"draw_line_width", F_DrawLineWidth, 5},
    {"draw_rectangle", F_DrawRectangle, 5},
    {"draw_roundrect", F_DrawRoundRect, 5},
    {"draw_roundrect_ext", F_DrawRoundRectExt, 7},
    {"draw_triangle", F_DrawTriangle, 7},
    {"draw_circle", F_DrawCircle, 4},
    {"draw_ellipse", F_DrawEllipse, 5},
    {"draw_arrow", F_DrawArrow, 5},
    {"draw_button", F_DrawButton, 5},
    {"draw_healthbar", F_DrawHealthbar, 11},
    {"draw_path", F_DrawPath, 4},
    {"draw_clear", F_DrawClear, 1},
    {"draw_clear_alpha", F_DrawClearAlpha, 2},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1},
    {"draw_point_colour", F_DrawPointColour, 3},
    {"draw_point_color", F_DrawPointColour, 3},
    {"draw_line_colour", F_DrawLineColour, 6},
    {"draw_line_color", F_DrawLineColour, 6},
    {"draw_line_width_colour", F_DrawLineWidthColour, 7},
    {"draw_line_width_color", F_DrawLineWidthColour, 7},
    {"draw_rectangle_colour", F_DrawRectangleColour, 9},
    {"draw_rectangle_color", F_DrawRectangleColour, 9},
    {"draw_roundrect_colour", F_DrawRoundRectColour, 7},
    {"draw_roundrect_color", F_DrawRoundRectColour, 7},
    {"draw_roundrect_colour_ext", F_DrawRoundRectColourExt, 9},
    {"draw_roundrect_color_ext", F_DrawRoundRectColourExt, 9},
    {"draw_triangle_colour", F_DrawTriangleColour, 10},
    {"draw_triangle_color", F_DrawTriangleColour, 10},
    {"draw_circle_colour", F_DrawCircleColour, 6},
    {"draw_circle_color", F_DrawCircleColour, 6},
    {"draw_ellipse_colour", F_DrawEllipseColour, 7},
    {"draw_ellipse_color", F_DrawEllipseColour, 7},
};

// Follows the same rules as kShapes. The begin, vertex and end builtins belong together, as a
// script needs all three kinds to draw one primitive.
constexpr BuiltinRecord kPrimitives[] = {
    {"draw_primitive_begin", F_DrawPrimitiveBegin, 1},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2},
    {"draw_vertex", F_DrawVertex, 2},
    {"draw_vertex_colour", F_DrawVertexColour, 4},
    {"draw_vertex_color", F_DrawVertexColour, 4},
    {"draw_vertex_texture", F_DrawVertexTexture, 4},
    {"draw_vertex_texture_colour", F_DrawVertexTextureColour, 6},
    {"draw_vertex_texture_color", F_DrawVertexTextureColour, 6},
    {"draw_primitive_end", F_DrawPrimitiveEnd, 0},
};

}  // namespace

// Hands both tables over. They are constants at namespace scope and so live as long as the
// program, whatever the callee keeps of them.
void Function_Shape_Register() {
  Code_Function_AddTable(kShapes);
  Code_Function_AddTable(kPrimitives);
}
