// Drawing primitives: points, lines, rectangles, triangles, ellipses, rounded
// rectangles, arrows, buttons and health bars written straight into batcher
// space, the clear operations, the circle tables, and the primitive lists that
// game code builds vertex by vertex. Shapes are untextured (the batcher binds
// its white texture) and take their z from the drawing depth.
#pragma once

#include <cstdint>

// Circle precision: a multiple of 4 from 4 to 64, with cosine and sine tables
// of precision + 1 entries (the last repeats the first).
struct CircleTables {
  int32_t precision;
  float cosine[65];
  float sine[65];
};
extern CircleTables g_CircleTables;

// Clamped to 4..64 and rounded down to a multiple of 4.
void GR_Set_Circle_Precision(int32_t n);
// Precision 24 (start-up).
void GR_Init_Circle_Precision();

// Colour, depth and stencil to the colour as given (0xAABBGGRR) and depth 1.
void GR_Draw_Clear(uint32_t colour);
// The colour with GR_Alpha_To_Byte(alpha) or'ed into its top byte.
void GR_Draw_Clear_Alpha(uint32_t colour, float alpha);

void GR_Draw_Point(float x, float y);
void GR_Draw_Point_Colour(uint32_t colour, float x, float y);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_Line_Colour(uint32_t colour1, uint32_t colour2, float x1, float y1, float x2, float y2);
void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width);
void GR_Draw_Line_Width_Colour(uint32_t colour1, uint32_t colour2, float x1, float y1, float x2, float y2, float width);
void GR_Draw_Triangle(int outline, float x1, float y1, float x2, float y2, float x3, float y3);
void GR_Draw_Triangle_Colour(uint32_t colour1, uint32_t colour2, uint32_t colour3, int outline, float x1, float y1,
                             float x2, float y2, float x3, float y3);
void GR_Draw_Rectangle(int outline, float x1, float y1, float x2, float y2);
void GR_Draw_Rectangle_Colour(uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4, float x1, float y1,
                              float x2, float y2, int outline);
void GR_Draw_Ellipse_Gradient(uint32_t centre, uint32_t edge, int outline, float x1, float y1, float x2, float y2);
void GR_Draw_Ellipse(int outline, float x1, float y1, float x2, float y2);
void GR_Draw_Ellipse_Colour(uint32_t centre, uint32_t edge, int outline, float x1, float y1, float x2, float y2);
void GR_Draw_Circle(int outline, float x, float y, float r);
void GR_Draw_Circle_Colour(uint32_t centre, uint32_t edge, int outline, float x, float y, float r);
void GR_Draw_RoundRect_Gradient(uint32_t centre, uint32_t edge, int outline, float x1, float y1, float x2, float y2,
                                float rx, float ry);
void GR_Draw_RoundRect(int outline, float x1, float y1, float x2, float y2, float rx, float ry);
void GR_Draw_RoundRect_Colour(uint32_t centre, uint32_t edge, int outline, float x1, float y1, float x2, float y2,
                              float rx, float ry);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Button(int up, float x1, float y1, float x2, float y2);
void GR_Draw_Healthbar(uint32_t back, uint32_t minColour, uint32_t midColour, uint32_t maxColour, float x1, float y1,
                       float x2, float y2, float amount, int direction, int showBack, int showBorder);

// --- Primitive lists ---------------------------------------------------------------------------
// At most this many vertices are kept; later ones are dropped.
constexpr int32_t kPrimitiveMaxVertices = 1001;
// texture: -1 none, a texture id, or the handle of a page entry. A value from
// 0 to 16384 naming no texture is the fatal error "Illegal texture supplied.".
void GR_Primitive_Begin(int32_t kind, int64_t texture);
void GR_Primitive_Vertex(float x, float y);
void GR_Primitive_Vertex_Colour(uint32_t colour, float x, float y, float alpha);
void GR_Primitive_Vertex_Texture(float x, float y, float u, float v);
void GR_Primitive_Vertex_Texture_Colour(uint32_t colour, float x, float y, float u, float v, float alpha);
// Sends the whole primitives of the list (the list stays until the next begin).
void GR_Primitive_End();
// Vertices held by the open list (tests).
int32_t GR_Primitive_Count();
