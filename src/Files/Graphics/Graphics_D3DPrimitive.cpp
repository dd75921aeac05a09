/*
 * Builds vertex lists in a single static list and hands them on as draws. Begin empties the list
 * and resolves its texture, the vertex functions remap page coordinates where needed and store
 * through Add, and End submits what is there. Add calls Continue when the list is full, which
 * submits it and starts over with the vertices the shape still needs. The solids use the same
 * list, so drawing one replaces a list that game code has open. Submit chooses between the active
 * recorder and the vertex batcher.
 */
#include "Files/Graphics/Graphics_D3DPrimitive.h"

#include <cmath>
#include <cstring>

#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Recorder.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/RenderState.h"

GraphicsRecorder* g_pActiveRecorder = nullptr;
// DrawColour raises this and nothing here lowers it, so code that wants to know about one command
// must clear it beforehand.
bool g_D3DUsedDrawColour = false;

namespace {

constexpr int32_t kListCapacity = 1000;

struct OpenList {
  int32_t kind = 0;
  int32_t count = 0;
  VertexPNCT vertices[kListCapacity];
  // The texture by its hold: one freed before the list is drawn (its id
  // perhaps taken by another) leaves the list untextured.
  TextureHold texture;
  // The page item whose UVs the vertices use, copied (its owner may free it
  // before the end): its rectangle's left, top, width and height.
  bool mapped = false;
  // In pixels of the page; read only while mapped is true.
  float entryX = 0.0f, entryY = 0.0f, entryWidth = 0.0f, entryHeight = 0.0f;
  float textureWidth = 1.0f;
  float textureHeight = 1.0f;
  // The count at which Add restarts the list; it must not exceed the size of the vertex array.
  int32_t limit = kListCapacity;
};
OpenList s_List;

// Only whole primitives go on, so stray vertices of a list never join the
// next request of the same kind.
void Submit() {
  OpenList& l = s_List;
  // A triangle list of 7 vertices, for example, goes on as 6.
  const int32_t n = static_cast<int32_t>(GR_D3D_Whole_Primitive_Vertices(l.kind, l.count));
  if (n <= 0) return;
  if (g_pActiveRecorder != nullptr) {
    // The recorder is given the kind, count and vertices but not the texture.
    g_pActiveRecorder->Add(l.kind, n, l.vertices);
    return;
  }
  const TextureEntry* const held = GR_Texture_Held(l.texture);
  // 36 is sizeof(VertexPNCT), which also selects the built-in layout. If no room is given, the
  // list is dropped without a draw.
  void* room = GR_D3D_Alloc_Vertices(l.kind, held != nullptr ? held->texture : nullptr, 36, n);
  if (room != nullptr) std::memcpy(room, l.vertices, size_t(n) * sizeof(VertexPNCT));
}

// A full list is drawn and begun again with the vertices it goes on from.
void Continue() {
  // The carried vertices are copied out first because the restart overwrites the front of the
  // array, and Submit must run before that overwrite since it reads the whole list.
  OpenList& l = s_List;
  VertexPNCT carried[3];
  int32_t n = 0;
  switch (l.kind) {
    case PRIM_LINESTRIP:
      carried[n++] = l.vertices[l.count - 1];
      break;
    case PRIM_TRIANGLESTRIP: {
      // With the limit of 1000, vertices 998 and 999 become 0 and 1 of the new list. The next
      // triangle would have started at the even index 998 and now starts at 0, so its winding is
      // unchanged.
      const VertexPNCT a = l.vertices[l.count - 2], b = l.vertices[l.count - 1];
      carried[n++] = a;
      // An odd count takes A twice, so the next triangles keep their winding.
      if ((l.count & 1) != 0) carried[n++] = a;
      carried[n++] = b;
      break;
    }
    case PRIM_TRIANGLEFAN:
      // A fan needs its centre and the last rim vertex to form the next triangle.
      carried[n++] = l.vertices[0];
      carried[n++] = l.vertices[l.count - 1];
      break;
    default:
      // Point, line and triangle lists carry nothing: their limits, 1000 and 999, end on a whole
      // primitive.
      break;
  }
  Submit();
  std::memcpy(l.vertices, carried, size_t(n) * sizeof(VertexPNCT));
  l.count = n;
}

// Turns coordinates running 0..1 across the page entry into coordinates of the whole page. An
// entry at x 64, 32 wide, on a page 256 wide maps u 0.5 to (64 + 16) / 256 = 0.3125. Nothing is
// clamped, so values outside 0..1 reach beyond the entry's rectangle.
void MapCoords(float* u, float* v) {
  const OpenList& l = s_List;
  if (!l.mapped) return;
  *u = (l.entryX + *u * l.entryWidth) / l.textureWidth;
  *v = (l.entryY + *v * l.entryHeight) / l.textureHeight;
}

void Add(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v) {
  OpenList& l = s_List;
  // The check comes before the store, so a list filled exactly to its limit waits for one more
  // vertex or for End.
  if (l.count >= l.limit) Continue();
  if (l.count >= kListCapacity) return;
  l.vertices[l.count++] = VertexPNCT{x, y, z, nx, ny, nz, colour, u, v};
}

// Vertices that follow the drawing colour get it here, so that its use is noted; calling
// GR_D3D_Draw_Colour directly leaves the flag alone.
uint32_t DrawColour() {
  g_D3DUsedDrawColour = true;
  return GR_D3D_Draw_Colour();
}

// The frame of every solid: drawn on its own with texture repeat on.
struct SolidFrame {
  int repeat;
  // Flushing before the switch draws pending vertices under the old repeat setting, and the
  // destructor's flush draws the solid before that setting returns. Declare the frame before Begin
  // so that it outlives the submit.
  SolidFrame() : repeat(GR_D3D_Get_Repeat()) {
    GR_D3D_Flush_Batch();
    GR_D3D_Set_Repeat_All(true);
  }
  ~SolidFrame() {
    GR_D3D_Flush_Batch();
    GR_D3D_Set_Repeat_All(repeat != 0);
  }
};

// Cosines and sines of one turn, with the first point repeated at the end; 128 steps therefore
// need 129 entries. Step counts are held in 3..128.
struct Circle {
  int32_t steps;
  float c[129];
  float s[129];
  explicit Circle(int32_t n) : steps(n < 3 ? 3 : n > 128 ? 128 : n) {
    for (int32_t j = 0; j <= steps; ++j) {
      const double a = 2.0 * M_PI * j / steps;
      c[j] = float(std::cos(a));
      s[j] = float(std::sin(a));
    }
    // Rounding would make the last angle differ slightly from the first; copying the values closes
    // the seam exactly.
    c[steps] = c[0];
    s[steps] = s[0];
  }
};

}  // namespace

int32_t GR_D3D_Primitive_Limit(int32_t kind) {
  // The largest multiple of three that fits the array, so a full list breaks between triangles.
  if (kind == PRIM_TRIANGLELIST) return 999;
  return kListCapacity;
}

uint32_t GR_D3D_Own_Colour(uint32_t colour, float alpha) {
  // Alpha is held in 0..1 and truncated: 0.5 gives 127, so colour 0x203040 becomes 0x7F203041. The
  // marker bit is the lowest bit of red and changes it by at most one.
  const uint32_t byte = alpha > 1.0f ? 255u : uint32_t((alpha > 0.0f ? alpha : 0.0f) * 255.0f);
  return (byte << 24) | (colour & 0xFFFFFFu) | 1u;
}

uint32_t GR_D3D_Draw_Colour() { return GR_Get_Colour() & ~1u; }

void GR_D3D_Primitive_Begin(int32_t kind, int64_t texture) {
  OpenList& l = s_List;
  l.kind = kind;
  // Vertices of an earlier list that was never ended are discarded here, not drawn.
  l.count = 0;
  l.mapped = false;
  l.texture = TextureHold{};
  int32_t id = -1;
  TPageEntry* entry = nullptr;
  const TextureValueKind k = GR_Texture_Classify(texture, &id, &entry);
  if (k == TEXVALUE_ID) {
    l.texture = GR_Texture_Hold(id);
  } else if (k == TEXVALUE_PAGE_ENTRY) {
    l.texture = GR_Texture_Hold(id);
    // Without the page there is no size to divide by, so the coordinates then stay as given.
    if (const CTexture* page = GR_Texture_Get(id)) {
      l.mapped = true;
      l.entryX = float(entry->sourceX);
      l.entryY = float(entry->sourceY);
      l.entryWidth = float(entry->sourceWidth);
      l.entryHeight = float(entry->sourceHeight);
      l.textureWidth = float(page->Width());
      l.textureHeight = float(page->Height());
    }
  }
  l.limit = GR_D3D_Primitive_Limit(kind);
}

void GR_D3D_Vertex(float x, float y, float z) { Add(x, y, z, 0, 0, 0, DrawColour(), 0, 0); }
void GR_D3D_Vertex_Colour(float x, float y, float z, uint32_t colour, float alpha) {
  Add(x, y, z, 0, 0, 0, GR_D3D_Own_Colour(colour, alpha), 0, 0);
}
void GR_D3D_Vertex_Texture(float x, float y, float z, float u, float v) {
  MapCoords(&u, &v);
  Add(x, y, z, 0, 0, 0, DrawColour(), u, v);
}
void GR_D3D_Vertex_Texture_Colour(float x, float y, float z, float u, float v, uint32_t colour, float alpha) {
  MapCoords(&u, &v);
  Add(x, y, z, 0, 0, 0, GR_D3D_Own_Colour(colour, alpha), u, v);
}
void GR_D3D_Vertex_Normal(float x, float y, float z, float nx, float ny, float nz) {
  Add(x, y, z, nx, ny, nz, DrawColour(), 0, 0);
}
void GR_D3D_Vertex_Normal_Colour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float alpha) {
  Add(x, y, z, nx, ny, nz, GR_D3D_Own_Colour(colour, alpha), 0, 0);
}
void GR_D3D_Vertex_Normal_Texture(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
  MapCoords(&u, &v);
  Add(x, y, z, nx, ny, nz, DrawColour(), u, v);
}
void GR_D3D_Vertex_Normal_Texture_Colour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                         uint32_t colour, float alpha) {
  MapCoords(&u, &v);
  Add(x, y, z, nx, ny, nz, GR_D3D_Own_Colour(colour, alpha), u, v);
}

// The count is not reset, so a second End without a Begin submits the same vertices again.
void GR_D3D_Primitive_End() { Submit(); }

// Counts from the last restart, carried vertices included, not from Begin.
int32_t GR_D3D_Primitive_Count() { return s_List.count; }
const VertexPNCT* GR_D3D_Primitive_Vertices() { return s_List.vertices; }

// --- Solids ------------------------------------------------------------------------------------

void GR_D3D_Draw_Block(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr) {
  SolidFrame frame;
  GR_D3D_Primitive_Begin(PRIM_TRIANGLELIST, texture);
  const uint32_t c = DrawColour();
  struct Face {
    float n[3];
    float p[4][3];
  };
  // Each face lists its corners so that, with x1 < x2, y1 < y2 and z1 < z2, the winding agrees
  // with the outward normal. Swapping one pair of coordinates turns the faces inside out while the
  // normals stay.
  const Face faces[6] = {
      {{0, 0, -1}, {{x1, y1, z1}, {x1, y2, z1}, {x2, y2, z1}, {x2, y1, z1}}},
      {{0, 0, 1}, {{x1, y1, z2}, {x2, y1, z2}, {x2, y2, z2}, {x1, y2, z2}}},
      {{0, 1, 0}, {{x1, y2, z1}, {x1, y2, z2}, {x2, y2, z2}, {x2, y2, z1}}},
      {{1, 0, 0}, {{x2, y2, z1}, {x2, y2, z2}, {x2, y1, z2}, {x2, y1, z1}}},
      {{0, -1, 0}, {{x2, y1, z1}, {x2, y1, z2}, {x1, y1, z2}, {x1, y1, z1}}},
      {{-1, 0, 0}, {{x1, y1, z1}, {x1, y1, z2}, {x1, y2, z2}, {x1, y2, z1}}},
  };
  // The z2 face lists its corners along x first and the z1 face along y first, so it needs its own
  // table to keep u along x and v along y.
  const float side[4][2] = {{0, 0}, {0, vr}, {hr, vr}, {hr, 0}};
  const float top[4][2] = {{0, 0}, {hr, 0}, {hr, vr}, {0, vr}};
  // Two triangles sharing the diagonal from corner 0 to corner 2.
  static const int kCorners[6] = {0, 1, 2, 2, 3, 0};
  for (int f = 0; f < 6; ++f) {
    const float (*uv)[2] = f == 1 ? top : side;
    for (int k : kCorners) {
      const float* p = faces[f].p[k];
      Add(p[0], p[1], p[2], faces[f].n[0], faces[f].n[1], faces[f].n[2], c, uv[k][0], uv[k][1]);
    }
  }
  GR_D3D_Primitive_End();
}

void GR_D3D_Draw_Wall(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr) {
  const float dx = x2 - x1, dy = y2 - y1;
  const float length = std::sqrt(dx * dx + dy * dy);
  // A wall with no length in x and y has no normal; leaving before the frame also spares a flush.
  if (length == 0.0f) return;
  SolidFrame frame;
  // The direction turned a quarter in the xy plane: a wall from (0, 0) to (3, 4) gets the normal
  // (0.8, -0.6, 0).
  const float nx = dy / length, ny = -dx / length;
  GR_D3D_Primitive_Begin(PRIM_TRIANGLEFAN, texture);
  const uint32_t c = DrawColour();
  Add(x1, y1, z1, nx, ny, 0, c, 0, 0);
  Add(x2, y2, z1, nx, ny, 0, c, hr, 0);
  Add(x2, y2, z2, nx, ny, 0, c, hr, vr);
  Add(x1, y1, z2, nx, ny, 0, c, 0, vr);
  GR_D3D_Primitive_End();
}

void GR_D3D_Draw_Floor(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr) {
  const float dx = x2 - x1, dz = z2 - z1;
  const float length = std::sqrt(dx * dx + dz * dz);
  if (length == 0.0f) return;
  SolidFrame frame;
  // The floor slopes along x only, so its normal has no y part; a level one with x2 > x1 gets (0,
  // 0, 1).
  const float nx = -dz / length, nz = dx / length;
  GR_D3D_Primitive_Begin(PRIM_TRIANGLEFAN, texture);
  const uint32_t c = DrawColour();
  Add(x1, y1, z1, nx, 0, nz, c, 0, 0);
  Add(x1, y2, z1, nx, 0, nz, c, 0, vr);
  Add(x2, y2, z2, nx, 0, nz, c, hr, vr);
  Add(x2, y1, z2, nx, 0, nz, c, hr, 0);
  GR_D3D_Primitive_End();
}

void GR_D3D_Draw_Ellipsoid(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr,
                           int32_t steps) {
  SolidFrame frame;
  const Circle t(steps);
  const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, cz = (z1 + z2) / 2;
  const float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2, rz = (z2 - z1) / 2;
  // Half as many bands as steps, rounded up: 24 steps give 12 bands, 5 give 3. They run from the
  // z2 end to the z1 end, one strip each.
  const int32_t bands = (t.steps + 1) / 2;
  const uint32_t c = DrawColour();
  for (int32_t i = 0; i < bands; ++i) {
    const float a0 = float(M_PI * i / bands), a1 = float(M_PI * (i + 1) / bands);
    const float s0 = std::sin(a0), c0 = std::cos(a0), s1 = std::sin(a1), c1 = std::cos(a1);
    GR_D3D_Primitive_Begin(PRIM_TRIANGLESTRIP, texture);
    for (int32_t j = 0; j <= t.steps; ++j) {
      const float u = float(j) * hr / float(t.steps);
      // Normals are those of a unit sphere, whatever the three radii are.
      Add(cx + s0 * rx * t.c[j], cy + s0 * ry * t.s[j], cz + c0 * rz, t.c[j] * s0, t.s[j] * s0, c0, c, u,
          float(i) * vr / float(bands));
      Add(cx + s1 * rx * t.c[j], cy + s1 * ry * t.s[j], cz + c1 * rz, t.c[j] * s1, t.s[j] * s1, c1, c, u,
          float(i + 1) * vr / float(bands));
    }
    GR_D3D_Primitive_End();
  }
}

namespace {

// The fan closing a cone or cylinder at height z, its rim walked backwards.
void Cap(int64_t texture, const Circle& t, float cx, float cy, float rx, float ry, float z, float nz, float v, bool backwards,
         uint32_t c) {
  // Walking the rim backwards reverses the winding for a cap that faces down. Every vertex has u 0
  // and the same v, so a cap takes its colour from one point of the texture.
  GR_D3D_Primitive_Begin(PRIM_TRIANGLEFAN, texture);
  Add(cx, cy, z, 0, 0, nz, c, 0, v);
  for (int32_t k = 0; k <= t.steps; ++k) {
    const int32_t j = backwards ? t.steps - k : k;
    Add(cx + t.c[j] * rx, cy + t.s[j] * ry, z, 0, 0, nz, c, 0, v);
  }
  GR_D3D_Primitive_End();
}

}  // namespace

void GR_D3D_Draw_Cone(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr, bool closed,
                      int32_t steps) {
  SolidFrame frame;
  const Circle t(steps);
  const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  const float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
  const uint32_t c = DrawColour();
  GR_D3D_Primitive_Begin(PRIM_TRIANGLESTRIP, texture);
  for (int32_t j = 0; j <= t.steps; ++j) {
    const float u = float(j) * hr / float(t.steps);
    // The apex is repeated at each step so that every side has its own u there.
    Add(cx, cy, z2, 0, 0, 1, c, u, vr);
    Add(cx + t.c[j] * rx, cy + t.s[j] * ry, z1, t.c[j], t.s[j], 0, c, u, 0);
  }
  GR_D3D_Primitive_End();
  // Only the z1 end has a base to close.
  if (closed) Cap(texture, t, cx, cy, rx, ry, z1, -1, 0, true, c);
}

void GR_D3D_Draw_Cylinder(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr,
                          bool closed, int32_t steps) {
  SolidFrame frame;
  const Circle t(steps);
  const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  const float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
  const uint32_t c = DrawColour();
  // The caps use the v of the side edge they meet: vr at z2 and 0 at z1.
  if (closed) Cap(texture, t, cx, cy, rx, ry, z2, 1, vr, false, c);
  GR_D3D_Primitive_Begin(PRIM_TRIANGLESTRIP, texture);
  for (int32_t j = 0; j <= t.steps; ++j) {
    const float u = float(j) * hr / float(t.steps);
    Add(cx + t.c[j] * rx, cy + t.s[j] * ry, z2, t.c[j], t.s[j], 0, c, u, vr);
    Add(cx + t.c[j] * rx, cy + t.s[j] * ry, z1, t.c[j], t.s[j], 0, c, u, 0);
  }
  GR_D3D_Primitive_End();
  if (closed) Cap(texture, t, cx, cy, rx, ry, z1, -1, 0, true, c);
}
