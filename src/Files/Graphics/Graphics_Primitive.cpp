/*
 * Turns shapes into coloured vertices written directly into space handed out by the batcher, and
 * collects caller-built lists that are sent in one go. A shape works out its corners, asks for an
 * exact vertex count and fills every slot; when no space is given it is dropped. Curves read the
 * shared circle tables, so GR_Init_Circle_Precision has to run before them. A list goes through
 * begin, vertices and end in one shared builder, so only one can be open at a time. Colour, alpha
 * and depth come from the current draw and view state.
 */
#include "Files/Graphics/Graphics_Primitive.h"

#include <cmath>
#include <cstring>

#include "Files/Base/Colour.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Textures.h"
#include "Files/Path/Path_Class.h"

// Precision is 0 until GR_Set_Circle_Precision runs, which leaves the curves without segments.
CircleTables g_CircleTables = {};

namespace {

// Asks for untextured space for count vertices. Callers must check for null and then fill every
// vertex, since nothing is written here.
VertexPC* AllocPC(int kind, int count) {
  return static_cast<VertexPC*>(GR_D3D_Alloc_Vertices(kind, nullptr, sizeof(VertexPC), count));
}
VertexTCP* AllocTCP(int kind, int count) {
  return static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(kind, nullptr, sizeof(VertexTCP), count));
}
// The depth is read for each vertex as it is written, so a change of g_View.drawingDepth affects
// only later shapes.
inline void SetPC(VertexPC& v, float x, float y, uint32_t colour) {
  v.x = x;
  v.y = y;
  v.z = g_View.drawingDepth;
  v.colour = colour;
}
// The texture coordinates of untextured vertices are left as they are.
inline void SetTCP(VertexTCP& v, float x, float y, uint32_t colour) {
  v.x = x;
  v.y = y;
  v.z = g_View.drawingDepth;
  v.colour = colour;
}
inline uint32_t WithAlpha(uint32_t colour) { return GR_Colour_With_Alpha(colour, g_DrawState.alphaByte); }
inline bool IsWhole(float v) { return std::floor(v) == v; }

}  // namespace

// --- Circle tables and clearing ---------------------------------------------------------------

void GR_Set_Circle_Precision(int32_t n) {
  if (n < 4) n = 4;
  if (n > 64) n = 64;
  // The rounded rectangle gives each corner a quarter of the table, so the count must divide by 4:
  // 30 becomes 28. The clamp comes first, which keeps the result within 4 to 64.
  n = (n / 4) * 4;
  g_CircleTables.precision = n;
  // The loop includes entry n, a full turn, so that segment i to i + 1 also works for the last i.
  // At precision 64 this fills index 64, the end of the arrays.
  for (int i = 0; i <= n; ++i) {
    // With n = 24, entry 6 is 12 * pi / 24, a quarter turn.
    const float angle = (static_cast<float>(2 * i) * 3.1415927f) / static_cast<float>(n);
    g_CircleTables.cosine[i] = std::cos(angle);
    g_CircleTables.sine[i] = std::sin(angle);
  }
}

void GR_Init_Circle_Precision() {
  GR_Set_Circle_Precision(24);
  // Path drawing reaches the primitive list through these pointers. The lambda is needed because
  // GR_Primitive_Begin takes a 64-bit texture value while the path code passes 32 bits.
  g_PathPrimitive = PathPrimitiveOps{[](int32_t kind, int32_t texture) { GR_Primitive_Begin(kind, texture); },
                                     GR_Primitive_Vertex, GR_Primitive_End};
}

void GR_Draw_Clear(uint32_t colour) { GR_D3D_Clear(colour, 7, 1.0f); }

// The alpha is or'ed in, so bits already in the top byte stay set: 0x40 there combined with 0x80
// gives 0xC0.
void GR_Draw_Clear_Alpha(uint32_t colour, float alpha) { GR_D3D_Clear(colour | (GR_Alpha_To_Byte(alpha) << 24), 7, 1.0f); }

// --- Points and lines ------------------------------------------------------------------------

void GR_Draw_Point(float x, float y) { GR_Draw_Point_Colour(g_DrawState.colour, x, y); }

void GR_Draw_Point_Colour(uint32_t colour, float x, float y) {
  colour = WithAlpha(colour);
  VertexPC* v = AllocPC(PRIM_POINTLIST, 1);
  if (v == nullptr) return;
  SetPC(v[0], x, y, colour);
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) {
  GR_Draw_Line_Colour(g_DrawState.colour, g_DrawState.colour, x1, y1, x2, y2);
}

void GR_Draw_Line_Colour(uint32_t colour1, uint32_t colour2, float x1, float y1, float x2, float y2) {
  colour1 = WithAlpha(colour1);
  colour2 = WithAlpha(colour2);
  VertexPC* v = AllocPC(PRIM_LINELIST, 2);
  if (v == nullptr) return;
  SetPC(v[0], x1, y1, colour1);
  SetPC(v[1], x2, y2, colour2);
}

void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width) {
  GR_Draw_Line_Width_Colour(g_DrawState.colour, g_DrawState.colour, x1, y1, x2, y2, width);
}

// Draws the line as a four-cornered fan, each end keeping its own colour across the full width.
void GR_Draw_Line_Width_Colour(uint32_t colour1, uint32_t colour2, float x1, float y1, float x2, float y2, float width) {
  colour1 = WithAlpha(colour1);
  colour2 = WithAlpha(colour2);
  const float dx = x2 - x1, dy = y2 - y1;
  const float length = std::sqrt(dx * dx + dy * dy);
  // A line without length has no direction, and the divisions below would be by zero; nothing is
  // drawn.
  if (length == 0.0f) return;
  // (a, b) is half the width along the line; turned by a right angle it becomes the offset (-b, a)
  // to one side. From (0, 0) to (10, 0) with width 4, a is 2 and b is 0, giving the corners (0,
  // 2), (10, 2), (10, -2) and (0, -2).
  const float a = (width / 2.0f) * dx / length;
  const float b = (width / 2.0f) * dy / length;
  VertexPC* v = AllocPC(PRIM_TRIANGLEFAN, 4);
  if (v == nullptr) return;
  SetPC(v[0], x1 - b, y1 + a, colour1);
  SetPC(v[1], x2 - b, y2 + a, colour2);
  SetPC(v[2], x2 + b, y2 - a, colour2);
  SetPC(v[3], x1 + b, y1 - a, colour1);
}

// --- Triangles and rectangles ----------------------------------------------------------------

void GR_Draw_Triangle(int outline, float x1, float y1, float x2, float y2, float x3, float y3) {
  GR_Draw_Triangle_Colour(g_DrawState.colour, g_DrawState.colour, g_DrawState.colour, outline, x1, y1, x2, y2, x3, y3);
}

void GR_Draw_Triangle_Colour(uint32_t colour1, uint32_t colour2, uint32_t colour3, int outline, float x1, float y1,
                             float x2, float y2, float x3, float y3) {
  colour1 = WithAlpha(colour1);
  colour2 = WithAlpha(colour2);
  colour3 = WithAlpha(colour3);
  // Any non-zero outline counts here. The strip needs a fourth vertex, equal to the first, to draw
  // the closing side.
  const bool strip = outline != 0;
  VertexTCP* v = AllocTCP(strip ? PRIM_LINESTRIP : PRIM_TRIANGLELIST, strip ? 4 : 3);
  if (v == nullptr) return;
  SetTCP(v[0], x1, y1, colour1);
  SetTCP(v[1], x2, y2, colour2);
  SetTCP(v[2], x3, y3, colour3);
  if (strip) SetTCP(v[3], x1, y1, colour1);
}

// Accepts opposite corners in any order. The draw state's colour goes into the vertices as it is,
// without WithAlpha, unlike in GR_Draw_Rectangle_Colour.
void GR_Draw_Rectangle(int outline, float x1, float y1, float x2, float y2) {
  const float minX = std::fmin(x1, x2), maxX = std::fmax(x1, x2);
  const float minY = std::fmin(y1, y2), maxY = std::fmax(y1, y2);
  const uint32_t c = g_DrawState.colour;
  if (outline != 0) {
    VertexTCP* v = AllocTCP(PRIM_LINESTRIP, 5);
    if (v == nullptr) return;
    SetTCP(v[0], minX, minY, c);
    SetTCP(v[1], maxX, minY, c);
    SetTCP(v[2], maxX, maxY, c);
    SetTCP(v[3], minX, maxY, c);
    SetTCP(v[4], minX, minY, c);
    // The strip leaves out its last pixel; the points fill the corners.
    VertexTCP* p = AllocTCP(PRIM_POINTLIST, 4);
    if (p == nullptr) return;
    SetTCP(p[0], minX, minY, c);
    SetTCP(p[1], maxX, minY, c);
    SetTCP(p[2], maxX, maxY, c);
    SetTCP(p[3], minX, maxY, c);
    return;
  }
  // Two triangles share the diagonal from the minimum corner to the maximum corner, so those two
  // corners are written twice.
  VertexTCP* v = AllocTCP(PRIM_TRIANGLELIST, 6);
  if (v == nullptr) return;
  SetTCP(v[0], minX, minY, c);
  SetTCP(v[1], maxX, minY, c);
  SetTCP(v[2], maxX, maxY, c);
  SetTCP(v[3], maxX, maxY, c);
  SetTCP(v[4], minX, maxY, c);
  SetTCP(v[5], minX, minY, c);
}

void GR_Draw_Rectangle_Colour(uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4, float x1, float y1,
                              float x2, float y2, int outline) {
  colour1 = WithAlpha(colour1);
  colour2 = WithAlpha(colour2);
  colour3 = WithAlpha(colour3);
  colour4 = WithAlpha(colour4);
  const float minX = std::fmin(x1, x2), minY = std::fmin(y1, y2);
  float maxX = std::fmax(x1, x2), maxY = std::fmax(y1, y2);
  // Direct3D's fill rule leaves out a pixel centre lying exactly on a right or bottom edge. Moving
  // a whole edge slightly outwards, 20 to 20.01, takes such a centre in; a fractional edge such as
  // 20.5 stays as it is.
  if (IsWhole(maxX)) maxX += 0.01f;
  if (IsWhole(maxY)) maxY += 0.01f;
  // Only outline 1 gives lines; any other value fills. Both forms use the same five vertices: the
  // repeated corner closes the strip, and in the fan it merely adds a triangle of no area.
  VertexTCP* v = AllocTCP(outline == 1 ? PRIM_LINESTRIP : PRIM_TRIANGLEFAN, 5);
  if (v == nullptr) return;
  SetTCP(v[0], minX, minY, colour1);
  SetTCP(v[1], maxX, minY, colour2);
  SetTCP(v[2], maxX, maxY, colour3);
  SetTCP(v[3], minX, maxY, colour4);
  SetTCP(v[4], minX, minY, colour1);
}

// --- Ellipses and rounded rectangles ---------------------------------------------------------

void GR_Draw_Ellipse_Gradient(uint32_t centre, uint32_t edge, int outline, float x1, float y1, float x2, float y2) {
  // The absolute value lets the corners come in either order. The box (10, 20) to (30, 60) gives
  // radii 10 and 20 around the centre (20, 40).
  const float rx = std::fabs((x1 - x2) * 0.5f), ry = std::fabs((y1 - y2) * 0.5f);
  const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
  const int n = g_CircleTables.precision;
  const float* cs = g_CircleTables.cosine;
  const float* sn = g_CircleTables.sine;
  if (outline == 1) {
    // One vertex more than there are segments, because the last table entry returns to the start
    // and closes the curve.
    VertexPC* v = AllocPC(PRIM_LINESTRIP, n + 1);
    if (v == nullptr) return;
    for (int i = 0; i <= n; ++i) SetPC(v[i], cx + cs[i] * rx, cy + sn[i] * ry, edge);
    return;
  }
  // Each segment is a separate triangle from the centre, so precision 24 asks for 72 vertices.
  VertexPC* v = AllocPC(PRIM_TRIANGLELIST, 3 * n);
  if (v == nullptr) return;
  for (int i = 0; i < n; ++i) {
    SetPC(v[3 * i], cx, cy, centre);
    SetPC(v[3 * i + 1], cx + cs[i] * rx, cy + sn[i] * ry, edge);
    SetPC(v[3 * i + 2], cx + cs[i + 1] * rx, cy + sn[i + 1] * ry, edge);
  }
}

// Passes the draw state's colour on unchanged; GR_Draw_Ellipse_Colour applies the alpha first, as
// its colours come from the caller.
void GR_Draw_Ellipse(int outline, float x1, float y1, float x2, float y2) {
  GR_Draw_Ellipse_Gradient(g_DrawState.colour, g_DrawState.colour, outline, x1, y1, x2, y2);
}

void GR_Draw_Ellipse_Colour(uint32_t centre, uint32_t edge, int outline, float x1, float y1, float x2, float y2) {
  GR_Draw_Ellipse_Gradient(WithAlpha(centre), WithAlpha(edge), outline, x1, y1, x2, y2);
}

void GR_Draw_Circle(int outline, float x, float y, float r) { GR_Draw_Ellipse(outline, x - r, y - r, x + r, y + r); }

void GR_Draw_Circle_Colour(uint32_t centre, uint32_t edge, int outline, float x, float y, float r) {
  GR_Draw_Ellipse_Colour(centre, edge, outline, x - r, y - r, x + r, y + r);
}

// Here rx and ry are the full width and height of the corner ellipses, not their radii, which is
// why the table values are scaled by half of them. The corners may come in any order, as only the
// size and centre are used.
void GR_Draw_RoundRect_Gradient(uint32_t centre, uint32_t edge, int outline, float x1, float y1, float x2, float y2,
                                float rx, float ry) {
  const float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
  // A corner ellipse wider than the box is cut to the box width; the arc centres then meet in the
  // middle and the straight sides vanish.
  if (rx > w) rx = w;
  if (ry > h) ry = h;
  const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
  // Distance from the box centre to the arc centres. For w = 100 and rx = 20, ax is 40, and the
  // arc's radius of 10 reaches the edge at 50.
  const float ax = w / 2.0f - rx / 2.0f, ay = h / 2.0f - ry / 2.0f;
  const int n = g_CircleTables.precision;
  // One centre, four arcs of n / 4 + 1 points and one closing vertex make n + 6; for n = 24 that
  // is 1 + 28 + 1 = 30. A change to the loops below must keep this sum.
  VertexTCP* v = AllocTCP(outline == 1 ? PRIM_LINESTRIP : PRIM_TRIANGLEFAN, n + 6);
  if (v == nullptr) return;
  auto put = [&](int k, float x, float y, uint32_t colour) {
    SetTCP(v[k], x, y, colour);
    v[k].u = 0.0f;
    v[k].v = 0.0f;
  };
  put(0, cx, cy, centre);
  int k = 1;
  // The corners follow the order of the table's quarters: cosine and sine both positive first,
  // then cosine negative, both negative, and sine negative.
  const float cornerX[4] = {cx + ax, cx - ax, cx - ax, cx + ax};
  const float cornerY[4] = {cy + ay, cy + ay, cy - ay, cy - ay};
  for (int arc = 0; arc < 4; ++arc) {
    // Both ends of a quarter are included, so a boundary entry is used by two neighbouring
    // corners; the join between those two points is the straight side. With n = 24, arc 1 covers
    // entries 6 to 12.
    for (int i = arc * n / 4; i <= (arc + 1) * n / 4; ++i) {
      put(k++, cornerX[arc] + g_CircleTables.cosine[i] * rx * 0.5f, cornerY[arc] + g_CircleTables.sine[i] * ry * 0.5f,
          edge);
    }
  }
  // k is now n + 5, the last slot; repeating the first arc point closes the shape.
  v[k] = v[1];
  // An outline must not start at the centre, or the strip would draw a line from there to the
  // edge. Overwriting that slot keeps the vertex count the same for both forms.
  if (outline == 1) v[0] = v[1];
}

namespace {

// Puts the corners in order before moving whole right and bottom edges outwards by 0.01, as
// GR_Draw_Rectangle_Colour does; unordered corners could get the shift on the wrong side.
void RoundRectOrdered(uint32_t centre, uint32_t edge, int outline, float x1, float y1, float x2, float y2, float rx,
                      float ry) {
  const float minX = std::fmin(x1, x2), minY = std::fmin(y1, y2);
  float maxX = std::fmax(x1, x2), maxY = std::fmax(y1, y2);
  if (IsWhole(maxX)) maxX += 0.01f;
  if (IsWhole(maxY)) maxY += 0.01f;
  GR_Draw_RoundRect_Gradient(centre, edge, outline, minX, minY, maxX, maxY, rx, ry);
}

}  // namespace

void GR_Draw_RoundRect(int outline, float x1, float y1, float x2, float y2, float rx, float ry) {
  RoundRectOrdered(g_DrawState.colour, g_DrawState.colour, outline, x1, y1, x2, y2, rx, ry);
}

void GR_Draw_RoundRect_Colour(uint32_t centre, uint32_t edge, int outline, float x1, float y1, float x2, float y2,
                              float rx, float ry) {
  RoundRectOrdered(WithAlpha(centre), WithAlpha(edge), outline, x1, y1, x2, y2, rx, ry);
}

// --- Arrows, buttons and health bars -----------------------------------------------------------

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
  const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  if (length == 0.0f) return;
  // The head is never longer than the whole arrow.
  if (size > length) size = length;
  GR_Draw_Line(x1, y1, x2, y2);
  // (dx, dy) leads from the base of the head to its tip, and the base extends a third of the size
  // to each side. From (0, 0) to (30, 0) with size 9, the head is (21, 3), (30, 0), (21, -3).
  const float dx = (x2 - x1) * size / length, dy = (y2 - y1) * size / length;
  GR_Draw_Triangle(0, x2 - dx - dy / 3.0f, y2 - dy + dx / 3.0f, x2, y2, x2 - dx + dy / 3.0f, y2 - dy - dx / 3.0f);
}

// Two triangles, split along the diagonal, cover the whole box in the light and dark shades. The
// face is drawn last in the draw state's colour, 2 units in from each side, so only a bevel of
// that width stays visible. Any value of up other than 1 swaps the shades.
void GR_Draw_Button(int up, float x1, float y1, float x2, float y2) {
  const uint32_t light = 0xFFFFFFu, dark = 0x808080u;
  const uint32_t upperLeft = up == 1 ? light : dark, lowerRight = up == 1 ? dark : light;
  GR_Draw_Triangle_Colour(upperLeft, upperLeft, upperLeft, 0, x1, y1, x2, y1, x1, y2);
  GR_Draw_Triangle_Colour(lowerRight, lowerRight, lowerRight, 0, x1, y2, x2, y1, x2, y2);
  GR_Draw_Rectangle(0, x1 + 2.0f, y1 + 2.0f, x2 - 2.0f, y2 - 2.0f);
}

// Draws back to front: the background and its border, then the filled part and its own border. The
// filled part's border does not depend on showBack.
void GR_Draw_Healthbar(uint32_t back, uint32_t minColour, uint32_t midColour, uint32_t maxColour, float x1, float y1,
                       float x2, float y2, float amount, int direction, int showBack, int showBorder) {
  auto rect = [](uint32_t colour, float a, float b, float c, float d, int outline) {
    GR_Draw_Rectangle_Colour(colour, colour, colour, colour, a, b, c, d, outline);
  };
  if (showBack != 0) {
    rect(back, x1, y1, x2, y2, 0);
    if (showBorder != 0) rect(0, x1, y1, x2, y2, 1);
  }
  // Written as a negated test so that a NaN amount also stops here, with only the background
  // drawn.
  if (!(amount > 0.0f)) return;
  if (amount > 100.0f) amount = 100.0f;
  const float t = amount / 100.0f;
  float bx1 = x1, by1 = y1, bx2 = x2, by2 = y2;
  // Only one edge moves, and the opposite one anchors the bar: the right for 1, the top for 2, the
  // bottom for 3 and the left otherwise. From x 0 to 200 with amount 25 and direction 1, the fill
  // runs from 150 to 200.
  switch (direction) {
    case 1: bx1 = x2 - (x2 - x1) * t; break;
    case 2: by2 = y1 + (y2 - y1) * t; break;
    case 3: by1 = y2 - (y2 - y1) * t; break;
    default: bx2 = x1 + (x2 - x1) * t; break;
  }
  // The two halves of the range blend separately and meet at midColour: 75 merges midColour and
  // maxColour with 0.5, while 25 merges minColour and midColour with 0.5.
  const uint32_t colour = amount > 50.0f ? Colour_Merge(midColour, maxColour, (amount - 50.0f) / 50.0f)
                                         : Colour_Merge(minColour, midColour, amount / 50.0f);
  rect(colour, bx1, by1, bx2, by2, 0);
  if (showBorder != 0) rect(0, bx1, by1, bx2, by2, 1);
}

// --- Primitive lists -------------------------------------------------------------------------

namespace {

// The state of the single open list. Vertices are kept here rather than in the batcher because
// their number is not known until the end.
struct PrimitiveBuilder {
  int32_t kind;
  // -1: none. A texture that existed at the start is held by its serial: when
  // it is freed before the end (its id perhaps taken by another), the list
  // draws untextured. serial 0: the id is looked up at the end.
  int32_t texture;
  uint32_t serial;
  // The page item whose UVs the vertices use, copied (its owner may free it
  // before the end): its rectangle's left, top, width and height.
  bool mapped;
  float entryX, entryY, entryWidth, entryHeight;
  // The divisors in MapUV, so they must not be 0; they stay at 1 when the page has no texture
  // object.
  float pageWidth, pageHeight;
  int32_t count;
  VertexTCP vertices[kPrimitiveMaxVertices];
};
PrimitiveBuilder g_Primitive = {PRIM_LINESTRIP, -1, 0, false, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0, {}};

// Depth and colour are fixed when the vertex is added, not when the list is sent. Once the list is
// full, further vertices are dropped without an error.
void AddVertex(float x, float y, uint32_t colour, float u, float v) {
  if (g_Primitive.count >= kPrimitiveMaxVertices) return;
  VertexTCP& out = g_Primitive.vertices[g_Primitive.count++];
  out.x = x;
  out.y = y;
  out.z = g_View.drawingDepth;
  out.colour = colour;
  out.u = u;
  out.v = v;
}

// Turns coordinates running 0 to 1 across a page entry into coordinates of the whole page. With
// entryX 64, entryWidth 32 and a page 256 wide, u = 0.5 becomes (64 + 16) / 256 = 0.3125. Without
// a page entry the values stay unchanged.
void MapUV(float* u, float* v) {
  if (!g_Primitive.mapped) return;
  *u = (g_Primitive.entryX + *u * g_Primitive.entryWidth) / g_Primitive.pageWidth;
  *v = (g_Primitive.entryY + *v * g_Primitive.entryHeight) / g_Primitive.pageHeight;
}

}  // namespace

// Discards whatever the previous list held, sent or not, and settles the texture before the first
// vertex, since the textured vertex functions need the mapping at once.
void GR_Primitive_Begin(int32_t kind, int64_t texture) {
  g_Primitive.count = 0;
  g_Primitive.kind = kind;
  g_Primitive.mapped = false;
  g_Primitive.texture = -1;
  g_Primitive.serial = 0;
  int32_t id = -1;
  TPageEntry* entry = nullptr;
  switch (GR_Texture_Classify(texture, &id, &entry)) {
    case TEXVALUE_NONE: break;
    case TEXVALUE_ID:
      g_Primitive.texture = id;
      g_Primitive.serial = GR_Texture_Hold(id).serial;
      break;
    case TEXVALUE_PAGE_ENTRY: {
      g_Primitive.mapped = true;
      g_Primitive.entryX = static_cast<float>(entry->sourceX);
      g_Primitive.entryY = static_cast<float>(entry->sourceY);
      g_Primitive.entryWidth = static_cast<float>(entry->targetWidth);
      g_Primitive.entryHeight = static_cast<float>(entry->targetHeight);
      g_Primitive.texture = id;
      g_Primitive.serial = GR_Texture_Hold(id).serial;
      const CTexture* page = GR_Texture_Get(id);
      g_Primitive.pageWidth = page != nullptr ? static_cast<float>(page->Width()) : 1.0f;
      g_Primitive.pageHeight = page != nullptr ? static_cast<float>(page->Height()) : 1.0f;
      break;
    }
    default:
      // The list keeps a small id; it draws untextured unless it comes to name a texture.
      if (texture >= 0 && texture <= 0x4000) g_Primitive.texture = static_cast<int32_t>(texture);
      Code_RuntimeError("Illegal texture supplied.", true);
      break;
  }
}

void GR_Primitive_Vertex(float x, float y) { AddVertex(x, y, g_DrawState.colour, 0.0f, 0.0f); }

// Takes its alpha from the argument, not from the draw state.
void GR_Primitive_Vertex_Colour(uint32_t colour, float x, float y, float alpha) {
  AddVertex(x, y, GR_Colour_With_Alpha(colour, GR_Alpha_To_Byte(alpha)), 0.0f, 0.0f);
}

void GR_Primitive_Vertex_Texture(float x, float y, float u, float v) {
  MapUV(&u, &v);
  AddVertex(x, y, g_DrawState.colour, u, v);
}

void GR_Primitive_Vertex_Texture_Colour(uint32_t colour, float x, float y, float u, float v, float alpha) {
  MapUV(&u, &v);
  AddVertex(x, y, GR_Colour_With_Alpha(colour, GR_Alpha_To_Byte(alpha)), u, v);
}

void GR_Primitive_End() {
  // Only whole primitives go to the batcher, so stray vertices of a list never
  // join the next request of the same kind.
  const int32_t send = static_cast<int32_t>(GR_D3D_Whole_Primitive_Vertices(g_Primitive.kind, g_Primitive.count));
  if (send <= 0) return;
  // A held texture is found only while its serial still matches. A null result is passed on as no
  // texture, so the list is still drawn.
  const TextureEntry* held = g_Primitive.serial != 0 ? GR_Texture_Held({g_Primitive.texture, g_Primitive.serial})
                                                    : GR_Texture_Entry(g_Primitive.texture);
  CTexture* texture = held != nullptr ? held->texture : nullptr;
  void* out = GR_D3D_Alloc_Vertices(g_Primitive.kind, texture, sizeof(VertexTCP), send);
  if (out == nullptr) return;
  // The builder already stores vertices in the batcher's layout, so one copy is enough. The count
  // is not reset, and a second end without a begin sends the list again.
  std::memcpy(out, g_Primitive.vertices, static_cast<size_t>(send) * sizeof(VertexTCP));
}

int32_t GR_Primitive_Count() { return g_Primitive.count; }
