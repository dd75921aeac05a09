// Textured quads: every form writes 24-byte vertices (u, v, colour, x, y, z)
// straight into the batcher at the current drawing depth, four per quad in
// order round it; the batcher draws the triangles 0-1-2 and 2-3-0.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Files/Base/RealToInt.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/Graphics_Batch.h"

namespace {

// Alpha 0..1 to a byte rounded to the nearest integer (halves to even); the
// truncating form is GR_Alpha_To_Byte.
uint32_t AlphaByteNearest(float alpha) {
  if (!(alpha > 0.0f)) return 0;
  if (alpha >= 1.0f) return 255;
  return static_cast<uint32_t>(std::nearbyint(alpha * 255.0f));
}

// The plain forms draw with the drawing state's alpha byte.
uint32_t DrawAlphaByte() { return g_DrawState.alphaByte & 0xFF; }

// The corner of each of a quad's four vertices in bit 0 (red) and bit 16
// (blue).
constexpr uint32_t kCornerBits[4] = {0x00000000u, 0x00000001u, 0x00010000u, 0x00010001u};
uint32_t CornerID(uint32_t colour, int slot) { return (colour & ~0x00010001u) | kCornerBits[slot]; }

void CornerIDs(VertexTCP* v, int count) {
  for (int i = 0; i < count; ++i) v[i].colour = CornerID(v[i].colour, i % 4);
}

struct Corners {
  float x[4], y[4];  // top-left, top-right, bottom-right, bottom-left
};

// Corner offsets (l, t) and (r, b) around the anchor, turned by the angle when
// it is not below the threshold.
Corners Quad_Corners(float x, float y, float l, float t, float r, float b, float angle, float threshold) {
  const float px[4] = {l, r, r, l}, py[4] = {t, t, b, b};
  Corners c;
  if (std::fabs(angle) < threshold) {
    for (int i = 0; i < 4; ++i) {
      c.x[i] = x + px[i];
      c.y[i] = y + py[i];
    }
  } else {
    const float co = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 4; ++i) {
      c.x[i] = x + co * px[i] + s * py[i];
      c.y[i] = y - s * px[i] + co * py[i];
    }
  }
  return c;
}

// One quad: top-left, top-right, bottom-right, bottom-left. Colours in
// corner order.
int Quad_Write(CTexture* texture, const Corners& c, float ua, float va, float ub, float vb, const uint32_t colours[4], bool cornerIDs) {
  VertexTCP* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Quads(texture, sizeof(VertexTCP), 1));
  if (v == nullptr) return 0;
  const float z = g_View.drawingDepth;
  v[0] = {ua, va, colours[0], c.x[0], c.y[0], z};
  v[1] = {ub, va, colours[1], c.x[1], c.y[1], z};
  v[2] = {ub, vb, colours[2], c.x[2], c.y[2], z};
  v[3] = {ua, vb, colours[3], c.x[3], c.y[3], z};
  if (cornerIDs && g_DrawState.cornerIDEnabled) CornerIDs(v, 4);
  return 1;
}

int Quad_Write(CTexture* texture, const Corners& c, float ua, float va, float ub, float vb, uint32_t colour, bool cornerIDs) {
  const uint32_t colours[4] = {colour, colour, colour, colour};
  return Quad_Write(texture, c, ua, va, ub, vb, colours, cornerIDs);
}

// The page entry's texture entry, or null when the entry or its page is not
// valid.
TextureEntry* PageOf(const TPageEntry* entry) { return entry != nullptr ? GR_Texture_Entry(entry->texture) : nullptr; }

struct SourceUV {
  float ua, va, ub, vb;
};
SourceUV PageUV(const TPageEntry* e, const TextureEntry* page) {
  return {e->sourceX * page->uScale, e->sourceY * page->vScale, (e->sourceX + e->sourceWidth) * page->uScale,
          (e->sourceY + e->sourceHeight) * page->vScale};
}

// A drawn target width or height of 0 would be an empty quad: it becomes 1,
// written back into the entry.
void FixTargetSize(TPageEntry* e) {
  if (e->targetWidth == 0) e->targetWidth = 1;
  if (e->targetHeight == 0) e->targetHeight = 1;
}

// The requested rectangle of a part form (untrimmed-frame pixels) cut to the
// trimmed area; moves the anchor and gives the offset into the trimmed area.
// The anchor's moves are whole pixels, held in the int range for any scale.
struct PartCut {
  float x, y, width, height, ox, oy;
};
PartCut Part_Cut(const TPageEntry* e, float left, float top, float width, float height, float x, float y, float xScale,
                 float yScale, float angle) {
  PartCut p{x, y, width, height, 0.0f, 0.0f};
  if (left < e->targetX) {
    const float d = e->targetX - left;
    p.x += static_cast<float>(Real_QuantityToInt32(d * std::cos(angle) * xScale));
    p.y -= static_cast<float>(Real_QuantityToInt32(d * std::sin(angle) * yScale));
    p.width -= d;
  } else {
    p.ox = left - e->targetX;
  }
  if (top < e->targetY) {
    const float d = e->targetY - top;
    p.x += static_cast<float>(Real_QuantityToInt32(d * std::sin(angle) * xScale));
    p.y += static_cast<float>(Real_QuantityToInt32(d * std::cos(angle) * yScale));
    p.height -= d;
  } else {
    p.oy = top - e->targetY;
  }
  if (p.width > e->targetWidth) p.width = e->targetWidth;
  if (p.height > e->targetHeight) p.height = e->targetHeight;
  return p;
}

}  // namespace

// --- Plain ----------------------------------------------------------------------------------

int GR_Texture_Draw(int id, float x, float y) {
  const TextureEntry* t = GR_Texture_Entry(id);
  if (t == nullptr) return 0;
  const Corners c = Quad_Corners(x, y, 0, 0, t->imageWidth, t->imageHeight, 0, 1);
  return Quad_Write(t->texture, c, 0, 0, t->imageWidth * t->uScale, t->imageHeight * t->vScale,
                    GR_Colour_With_Alpha(0xFFFFFF, DrawAlphaByte()), true);
}

// Starts as what an all-zero entry on a page of factors 0 gives once fixed.
GR_PlainEntryMemo g_PlainEntryMemo = [] {
  GR_PlainEntryMemo m{};
  TPageEntry e{};
  e.targetWidth = e.targetHeight = 1;
  std::memcpy(m.entry, &e, sizeof(m.entry));
  m.tw = m.th = 1.0f;
  return m;
}();

void GR_Texture_Plain_Remember(TPageEntry* e, const TextureEntry* page) {
  GR_PlainEntryMemo& m = g_PlainEntryMemo;
  FixTargetSize(e);
  std::memcpy(m.entry, e, sizeof(m.entry));
  std::memcpy(&m.scales, &page->uScale, sizeof(m.scales));
  m.tx = e->targetX;
  m.ty = e->targetY;
  m.tw = e->targetWidth;
  m.th = e->targetHeight;
  const SourceUV uv = PageUV(e, page);
  const float corners[4][2] = {{uv.ua, uv.va}, {uv.ub, uv.va}, {uv.ub, uv.vb}, {uv.ua, uv.vb}};
  std::memcpy(m.uv, corners, sizeof(m.uv));
}

// The plain page-entry form is every sprite's default draw.
int GR_Texture_Draw_TPE(TPageEntry* e, float x, float y) {
  if (GR_Texture_Draw_TPE_Pending(e, x, y)) return 1;
  const TextureEntry* page = PageOf(e);
  if (page == nullptr) return 0;
  if (!GR_Texture_Plain_Is_Memo(e, page)) GR_Texture_Plain_Remember(e, page);
  VertexTCP* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Quads(page->texture, sizeof(VertexTCP), 1));
  if (v == nullptr) return 0;
  GR_Texture_Plain_Write(v, x, y);
  if (g_DrawState.cornerIDEnabled) CornerIDs(v, 4);
  return 1;
}

// --- Extended --------------------------------------------------------------------------------

int GR_Texture_Draw_Ext(int id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale, float angle,
                        uint32_t colour, float alpha) {
  TextureEntry* t = GR_Texture_Entry(id);
  if (t == nullptr) return 0;
  if (t->imageWidth == 0 || t->imageHeight == 0) {
    t->imageWidth = t->imageHeight = 8;
    t->uScale = t->vScale = 0.125f;
  }
  const float l = -xOrigin * xScale, top = -yOrigin * yScale;
  const Corners c = Quad_Corners(x, y, l, top, l + t->imageWidth * xScale, top + t->imageHeight * yScale, angle, 0.001f);
  return Quad_Write(t->texture, c, 0, 0, t->imageWidth * t->uScale, t->imageHeight * t->vScale,
                    Colour_WithAlpha(colour, alpha), false);
}

int GR_Texture_Draw_Ext_TPE(TPageEntry* e, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                            float angle, uint32_t colour, float alpha) {
  const TextureEntry* page = PageOf(e);
  if (page == nullptr) return 0;
  FixTargetSize(e);
  const float l = (e->targetX - xOrigin) * xScale, t = (e->targetY - yOrigin) * yScale;
  const Corners c = Quad_Corners(x, y, l, t, l + e->targetWidth * xScale, t + e->targetHeight * yScale, angle, 0.001f);
  const SourceUV uv = PageUV(e, page);
  return Quad_Write(page->texture, c, uv.ua, uv.va, uv.ub, uv.vb, Colour_WithAlpha(colour, alpha), true);
}

// --- Part ---------------------------------------------------------------------------------------

int GR_Texture_Draw_Part(int id, float left, float top, float width, float height, float x, float y, float xScale,
                         float yScale, float angle, uint32_t colour, float alpha) {
  const TextureEntry* t = GR_Texture_Entry(id);
  if (t == nullptr) return 0;
  const Corners c = Quad_Corners(x, y, 0, 0, width * xScale, height * yScale, angle, 0.001f);
  return Quad_Write(t->texture, c, left * t->uScale, top * t->vScale, (left + width) * t->uScale,
                    (top + height) * t->vScale, Colour_WithAlpha(colour, alpha), false);
}

int GR_Texture_Draw_Part_TPE(TPageEntry* e, float left, float top, float width, float height, float x, float y,
                             float xScale, float yScale, float angle, uint32_t colour, float alpha) {
  const TextureEntry* page = PageOf(e);
  if (page == nullptr) return 0;
  const PartCut p = Part_Cut(e, left, top, width, height, x, y, xScale, yScale, angle);
  const Corners c = Quad_Corners(p.x, p.y, 0, 0, p.width * xScale, p.height * yScale, angle, 0.001f);
  // Requested pixels are untrimmed-frame pixels; the page may hold the picture
  // at another size.
  const float kx = static_cast<float>(e->sourceWidth) / (e->targetWidth != 0 ? e->targetWidth : 1);
  const float ky = static_cast<float>(e->sourceHeight) / (e->targetHeight != 0 ? e->targetHeight : 1);
  const float ua = (e->sourceX + kx * p.ox) * page->uScale, ub = (e->sourceX + kx * p.ox + kx * p.width) * page->uScale;
  const float va = (e->sourceY + ky * p.oy) * page->vScale, vb = (e->sourceY + ky * p.oy + ky * p.height) * page->vScale;
  return Quad_Write(page->texture, c, ua, va, ub, vb, Colour_WithAlpha(colour, alpha), true);
}

// --- General ------------------------------------------------------------------------------------

int GR_Texture_Draw_General(int id, float left, float top, float width, float height, float x, float y, float xScale,
                            float yScale, float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                            uint32_t colour4, float alpha) {
  const TextureEntry* t = GR_Texture_Entry(id);
  if (t == nullptr) return 0;
  const uint32_t a = GR_Alpha_To_Byte(alpha);
  const uint32_t colours[4] = {GR_Colour_With_Alpha(colour1, a), GR_Colour_With_Alpha(colour2, a), GR_Colour_With_Alpha(colour3, a),
                               GR_Colour_With_Alpha(colour4, a)};
  const Corners c = Quad_Corners(x, y, 0, 0, width * xScale, height * yScale, angle, 0.01f);
  return Quad_Write(t->texture, c, left * t->uScale, top * t->vScale, (left + width) * t->uScale,
                    (top + height) * t->vScale, colours, false);
}

int GR_Texture_Draw_General_TPE(TPageEntry* e, float left, float top, float width, float height, float x, float y,
                                float xScale, float yScale, float angle, uint32_t colour1, uint32_t colour2,
                                uint32_t colour3, uint32_t colour4, float alpha) {
  const TextureEntry* page = PageOf(e);
  if (page == nullptr) return 0;
  const PartCut p = Part_Cut(e, left, top, width, height, x, y, xScale, yScale, angle);
  const Corners c = Quad_Corners(p.x, p.y, 0, 0, p.width * xScale, p.height * yScale, angle, 0.01f);
  const float ua = (e->sourceX + p.ox) * page->uScale, va = (e->sourceY + p.oy) * page->vScale;
  const float ub = (e->sourceX + p.ox + p.width) * page->uScale, vb = (e->sourceY + p.oy + p.height) * page->vScale;
  const uint32_t a = AlphaByteNearest(alpha);
  const uint32_t colours[4] = {GR_Colour_With_Alpha(colour1, a), GR_Colour_With_Alpha(colour2, a), GR_Colour_With_Alpha(colour3, a),
                               GR_Colour_With_Alpha(colour4, a)};
  return Quad_Write(page->texture, c, ua, va, ub, vb, colours, true);
}

// --- Four corners and quads -------------------------------------------------------------------

int GR_Texture_Draw_Pos_TPE(TPageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                            float y4, uint32_t colour, float alpha) {
  const TextureEntry* page = PageOf(e);
  if (page == nullptr) return 0;
  const Corners c = {{x1, x2, x3, x4}, {y1, y2, y3, y4}};
  const SourceUV uv = PageUV(e, page);
  return Quad_Write(page->texture, c, uv.ua, uv.va, uv.ub, uv.vb, Colour_WithAlpha(colour, alpha), true);
}

int GR_Texture_Draw_Quad(CTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                         float ua, float va, float ub, float vb, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                         uint32_t colour4) {
  const Corners c = {{x1, x2, x3, x4}, {y1, y2, y3, y4}};
  const uint32_t colours[4] = {colour1, colour2, colour3, colour4};
  return Quad_Write(texture, c, ua, va, ub, vb, colours, false);
}

// --- Tiled -------------------------------------------------------------------------------------

int64_t GR_Tile_Limit() {
  const int32_t w = g_Device.viewport.w > 0 ? g_Device.viewport.w : 1, h = g_Device.viewport.h > 0 ? g_Device.viewport.h : 1;
  return 2 * static_cast<int64_t>(w > h ? w : h) + 4;
}

namespace {

// The cells of a tiling along one axis: cell k starts at first + k * step +
// offset and spans size.
struct TileRun {
  float first, step, offset, size;
  int64_t count;
  bool merged;  // one cell stretched over the drawn part
};

// A run of more cells than a tiling draws becomes one cell over [lo, hi)
// showing one whole tile: its tiles are finer than the drawing area's pixels.
void MergeRun(TileRun* run, double lo, double hi) {
  if (run->count <= GR_Tile_Limit() || !(hi > lo)) return;
  const float size = static_cast<float>(hi - lo);
  *run = {static_cast<float>(lo), size, 0.0f, size, 1, true};
}

}  // namespace

int GR_Texture_Draw_Tiled_TPE(TPageEntry* e, bool tileAcross, bool tileDown, uint32_t colour, float xOrigin,
                              float yOrigin, float x, float y, float xScale, float yScale, float alpha) {
  const TextureEntry* page = PageOf(e);
  if (page == nullptr || xScale < 0.0001f || yScale < 0.0001f) return 0;
  if (!tileAcross && !tileDown) return GR_Texture_Draw_Ext_TPE(e, xOrigin, yOrigin, x, y, xScale, yScale, 0, colour, alpha);
  // An untrimmed frame of no size gives no step to tile by.
  if ((tileAcross && e->untrimmedWidth < 1) || (tileDown && e->untrimmedHeight < 1)) return 0;
  const GR_IntRect& view = g_View.rect;
  const float sx = e->untrimmedWidth * xScale, sy = e->untrimmedHeight * yScale;
  const float w = e->targetWidth * xScale, h = e->targetHeight * yScale;
  TileRun across = {x, sx, e->targetX * xScale, w, 1, false};
  TileRun down = {y, sy, e->targetY * yScale, h, 1, false};
  // Counts that do not fit an integer are not drawn.
  if (tileAcross) {
    const double n = (static_cast<double>(view.right) - view.left + sx - 1) / sx + 2;
    if (!(n >= 1 && n < 2147483647.0)) return 0;
    across.count = Real_ToInt64(n);
    across.first = view.left + std::fmod(x - view.left, sx) - sx;
    MergeRun(&across, view.left, view.right);
  }
  if (tileDown) {
    const double n = (static_cast<double>(view.bottom) - view.top + sy - 1) / sy + 2;
    if (!(n >= 1 && n < 2147483647.0)) return 0;
    down.count = Real_ToInt64(n);
    down.first = view.top + std::fmod(y - view.top, sy) - sy;
    MergeRun(&down, view.top, view.bottom);
  }
  const uint32_t c = Colour_WithAlpha(colour, alpha);
  const SourceUV uv = PageUV(e, page);
  const float z = g_View.drawingDepth;
  const int64_t columns = across.count, rows = down.count;
  // Whole rows per request while they fit the batcher's limit.
  const int64_t total = columns * rows;
  const int64_t perChunk = columns * 4 <= kMaxBatchVertices ? (kMaxBatchVertices / (columns * 4)) * columns
                                                            : kMaxBatchVertices / 4;
  for (int64_t done = 0; done < total;) {
    const int64_t n = total - done < perChunk ? total - done : perChunk;
    VertexTCP* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Quads(page->texture, sizeof(VertexTCP), static_cast<int>(n)));
    if (v == nullptr) return 0;
    for (int64_t k = 0; k < n; ++k, v += 4) {
      const int64_t tile = done + k;
      const int64_t i = tile / columns, j = tile % columns;
      const float left = across.first + j * across.step + across.offset;
      const float top = down.first + i * down.step + down.offset;
      const float cw = across.size, ch = down.size;
      // Bottom-left, top-left, top-right, bottom-right.
      v[0] = {uv.ua, uv.vb, c, left, top + ch, z};
      v[1] = {uv.ua, uv.va, c, left, top, z};
      v[2] = {uv.ub, uv.va, c, left + cw, top, z};
      v[3] = {uv.ub, uv.vb, c, left + cw, top + ch, z};
      if (g_DrawState.cornerIDEnabled) CornerIDs(v, 4);
    }
    done += n;
  }
  return 1;
}

int GR_Texture_Draw_Tiled(int id, bool tileAcross, bool tileDown, uint32_t colour, float xOrigin, float yOrigin, float x,
                          float y, float xScale, float yScale, float regionLeft, float regionTop, float regionWidth,
                          float regionHeight, float alpha) {
  const TextureEntry* t = GR_Texture_Entry(id);
  if (t == nullptr) return 0;
  const float fw = t->imageWidth * xScale, fh = t->imageHeight * yScale;
  // Sizes of 2^31 and more do not fit an integer and are not drawn.
  if (!(fw >= 1.0f) || !(fh >= 1.0f) || fw >= 2147483648.0f || fh >= 2147483648.0f) return 0;
  const int w = Real_QuantityToInt32(fw), h = Real_QuantityToInt32(fh);
  // Positions that do not fit an integer are not drawn.
  if (!(std::fabs(x) < 2.0e9f) || !(std::fabs(y) < 2.0e9f) || !(std::fabs(regionLeft) < 2.0e9f) || !(std::fabs(regionTop) < 2.0e9f))
    return 0;
  const uint32_t c = GR_Colour_With_Alpha(colour, AlphaByteNearest(alpha));
  const float dx = xOrigin * xScale, dy = yOrigin * yScale;
  const GR_IntRect& view = g_View.rect;
  // One axis: the tiles on the lattice through `at` (step `size`) that start
  // before the region's end, from the last one starting at or before its start;
  // the region is first narrowed to the view, widened by what a tile's origin
  // and size can bring into it, so only tiles that can be seen are drawn.
  const auto axis = [](bool tiled, float at, int size, float shift, double lo, double hi, int32_t viewLo,
                       int32_t viewHi) {
    TileRun run = {static_cast<float>(std::nearbyint(at)), static_cast<float>(size), -shift, 0.0f, 1, false};
    if (!tiled) return run;
    const double margin = std::fabs(shift) + size + 1.0;
    const double seenLo = std::fmax(lo, viewLo - margin), seenHi = std::fmin(hi, viewHi + margin);
    int64_t x0 = Real_ToInt64(std::nearbyint(at));
    x0 -= size * (x0 / size);
    if (x0 > 0) x0 -= size;
    if (x0 + size < seenLo) x0 += size * (Real_ToInt64(std::ceil((seenLo - x0) / size)) - 1);
    run.first = static_cast<float>(x0);
    run.count = x0 < seenHi ? Real_ToInt64(std::ceil((seenHi - x0) / size)) : 0;
    MergeRun(&run, std::fmax(lo, viewLo), std::fmin(hi, viewHi));
    return run;
  };
  const TileRun across = axis(tileAcross, x, w, dx, regionLeft, static_cast<double>(regionLeft) + regionWidth,
                              view.left, view.right);
  const TileRun down = axis(tileDown, y, h, dy, regionTop, static_cast<double>(regionTop) + regionHeight, view.top,
                            view.bottom);
  const float ub = t->imageWidth * t->uScale, vb = t->imageHeight * t->vScale;
  const float z = g_View.drawingDepth;
  // Each tile is a fan of its own.
  for (int64_t i = 0; i < across.count; ++i) {
    for (int64_t j = 0; j < down.count; ++j) {
      VertexTCP* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLEFAN, t->texture, sizeof(VertexTCP), 4));
      if (v == nullptr) return 0;
      const float left = across.first + i * across.step + across.offset;
      const float top = down.first + j * down.step + down.offset;
      const float cw = across.merged ? across.size : fw, ch = down.merged ? down.size : fh;
      v[0] = {0, 0, c, left, top, z};
      v[1] = {ub, 0, c, left + cw, top, z};
      v[2] = {ub, vb, c, left + cw, top + ch, z};
      v[3] = {0, vb, c, left, top + ch, z};
    }
  }
  return 1;
}

void GR_D3D_Copy_Texture_Region(CTexture* dest, int dx, int dy, CTexture* src, int sx, int sy, int sw, int sh) {
  if (dest == nullptr || src == nullptr) return;
  GR_D3D_Flush_Batch();
  float saved[5][16];
  std::memcpy(saved, g_Device.matrices, sizeof(saved));
  GR_3D_SetProjectionOrtho(0.0f, 0.0f, static_cast<float>(dest->Width()), static_cast<float>(dest->Height()), 0.0f);
  const float srcW = static_cast<float>(src->Width()), srcH = static_cast<float>(src->Height());
  const float u0 = static_cast<float>(sx) / srcW, v0 = static_cast<float>(sy) / srcH;
  // Far edges summed in 64 bits: a region at the ends of the integer range
  // cannot overflow.
  const float u1 = static_cast<float>(int64_t(sx) + sw) / srcW, v1 = static_cast<float>(int64_t(sy) + sh) / srcH;
  const float x0 = static_cast<float>(dx), y0 = static_cast<float>(dy);
  const float x1 = static_cast<float>(int64_t(dx) + sw), y1 = static_cast<float>(int64_t(dy) + sh);
  VertexTCP* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, src, 24, 6));
  if (v != nullptr) {
    const uint32_t white = 0xFFFFFFFFu;
    const float z = g_View.drawingDepth;
    v[0] = {u0, v0, white, x0, y0, z};
    v[1] = {u1, v0, white, x1, y0, z};
    v[2] = {u1, v1, white, x1, y1, z};
    v[3] = {u1, v1, white, x1, y1, z};
    v[4] = {u0, v1, white, x0, y1, z};
    v[5] = {u0, v0, white, x0, y0, z};
  }
  GR_D3D_Flush_Batch();
  std::memcpy(g_Device.matrices, saved, sizeof(saved));
  GR_D3D_Set_Matrix(MATRIX_VIEW, saved[MATRIX_VIEW]);
  GR_D3D_Set_Matrix(MATRIX_PROJECTION, saved[MATRIX_PROJECTION]);
  GR_D3D_Set_Matrix(MATRIX_WORLD, saved[MATRIX_WORLD]);
  const D3DViewportRecord vp = g_Device.viewport;
  GR_D3D_Apply_Viewport(vp.x, vp.y, vp.w, vp.h);
}
