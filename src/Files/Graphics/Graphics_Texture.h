// The texture table and texture pages. Game resources name images by texture
// id, an index into the table; each entry wraps a CTexture (TexturesM.h) with
// the size of the picture on it and the factors that turn pixel coordinates
// into texture coordinates. The game file's pictures are rectangles on texture
// pages (TXTR), each described by a TPageEntry of the TPAG chunk.
//
// Also the textures made from images in memory ("RAW " and PNG data), the
// texture values that game code passes around (ids, page-entry handles, -1),
// and the textured quads that sprites, backgrounds, fonts, surfaces and tiles
// all draw through (Graphics_TextureDraw.cpp).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Textures.h"

// --- Textures from images ------------------------------------------------------------------

// What the creators report to the texture table.
struct ImageInfo {
  int32_t width;
  int32_t height;
  int32_t bitsPerPixel;  // 32 or 16
  int32_t zero;
  int32_t format;        // TEXTURE_FORMAT_*
};

// "RAW " (header: "RAW ", width, height, depth flag 1 for 5-6-5 pixels) or PNG
// data. A "RAW " image whose pixels do not fit the data, or data of any other
// kind, gives null. ownsData: the texture frees data with itself (image files
// read at run time); game-file pages and built-in pictures are borrowed.
CTexture* CTexture_CreateFromImage(const uint8_t* data, uint32_t size, ImageInfo* info, bool ownsData = false);
// Learns the size of a texture's PNG source: on success the texture takes the
// decoded size (cut to GR_D3D_Get_Max_Texture_Size) and format 6; otherwise
// "an error occured" and a 1 x 1 texture. Returns 1 on success.
int CTexture_DecodePNG(CTexture* texture);
// A power-of-two texture holding width x height R, G, B, A pixels.
CTexture* CTexture_CreateFromPixels(const uint32_t* pixels, int width, int height, ImageInfo* info);

// --- Texture pages -------------------------------------------------------------------------

// An item of the TPAG chunk, used in place inside the loaded game file (items
// may lie at any byte offset, hence packed). Eleven signed 16-bit values.
struct __attribute__((packed)) TPageEntry {
  int16_t sourceX;          // the rectangle on the page, pixels
  int16_t sourceY;
  int16_t sourceWidth;
  int16_t sourceHeight;
  int16_t targetX;          // where it goes in the untrimmed frame
  int16_t targetY;
  int16_t targetWidth;      // size at which it is drawn unscaled
  int16_t targetHeight;
  int16_t untrimmedWidth;   // the untrimmed frame (the step of tiling)
  int16_t untrimmedHeight;
  int16_t texture;          // in the file the TXTR index; once loaded the texture id
};
static_assert(sizeof(TPageEntry) == 22, "page items are eleven 16-bit values");

// The item at a file offset of the loaded game file, or null when the offset
// leaves no whole item inside the file.
TPageEntry* TPageEntry_FromOffset(uint32_t offset);

// --- The texture table ---------------------------------------------------------------------

struct TextureEntry {
  CTexture* texture;
  int16_t imageWidth;   // the picture on the texture, pixels
  int16_t imageHeight;
  float uScale;         // 1 / texture width (the allocated size)
  float vScale;
  uint8_t inUse;
  uint32_t serial;      // given with the slot, never twice in a run
};

// The texture table: entries by id.
struct TextureTable {
  TextureEntry** ppEntries = nullptr;
  int32_t count = 0;
};
extern TextureTable g_TextureTable;

int GR_Texture_New_Slot();
bool GR_Texture_Exists(int id);
CTexture* GR_Texture_Get(int id);
// The entry of a valid id, or null. Inline: every textured quad looks its
// texture up.
inline TextureEntry* GR_Texture_Entry(int id) {
  if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(g_TextureTable.count)) return nullptr;
  TextureEntry* const e = g_TextureTable.ppEntries[id];
  return e->inUse ? e : nullptr;
}
// Texture ids are handed out again once freed. A holder that keeps an id
// beyond the call that made it, while another owns the texture, keeps its
// hold: the id and the serial the texture had.
struct TextureHold {
  int32_t id = -1;
  uint32_t serial = 0;
};
// The hold of the texture with the id (serial 0 when there is none).
TextureHold GR_Texture_Hold(int id);
// The held texture's entry while the id still names it, else null.
TextureEntry* GR_Texture_Held(const TextureHold& hold);
// A game-file page (data borrowed for the whole game). Returns the id.
int GR_Texture_Create_From_Data(const uint8_t* data, uint32_t size, int flags);
// size = width x height x 4: 32-bit pixels; otherwise an image ("RAW " or
// PNG), copied. Returns the id.
int GR_Texture_Create_From_Buffer(int width, int height, const uint8_t* data, uint32_t size);
int GR_Texture_Add_CTexture(CTexture* texture, int width, int height);
int GR_Texture_Create_Blank(int width, int height, bool renderTarget);
// width x height white pixels with the map's bytes as alpha; -1 when the
// upload fails.
int GR_Texture_Create_From_Alpha(int width, int height, const uint8_t* alphaMap);
void GR_Texture_Free(int id);
// Game end: every texture, entry and page-entry handle goes.
void GR_Texture_Free_All();
// Graphics start-up: forgets the entries without touching their textures.
void GR_Texture_Reset_Table();
// Device loss: every texture drops its device objects.
void GR_Texture_Flush();
// The pending batch drawn first, then GR_Texture_Flush (draw_texture_flush).
void GR_Texture_Flush_Batch();
// The used fraction of the texture (texture_get_width / _height); 1 for an
// invalid id.
float GR_Texture_Get_Width(int id);
float GR_Texture_Get_Height(int id);
void GR_Texture_Preload(int id);

// --- Texture values of game code --------------------------------------------------------------
// Game code holds a texture as a texture id, -1 for none, or the handle of a
// page entry. Handles are indices into one table of registered entries, offset
// by kTPageHandleBase (far above any texture id), so a value from game code is
// never used as an address.
constexpr int64_t kTPageHandleBase = 0x01000000;

enum TextureValueKind {
  TEXVALUE_NONE = 0,        // -1
  TEXVALUE_ID = 1,          // a texture id in use
  TEXVALUE_PAGE_ENTRY = 2,  // a registered page entry
  TEXVALUE_UNKNOWN = 3,     // anything else: callers refuse it or draw untextured
};
// The handle of an entry, registering it on first use.
int64_t GR_TPageEntry_Handle(TPageEntry* entry);
// The registered entry of a handle, or null.
TPageEntry* GR_TPageEntry_FromHandle(int64_t handle);
// An entry about to be freed by its owner: its handle stops naming it.
void GR_TPageEntry_Forget(const TPageEntry* entry);
// id: the texture id (for a page entry, its page's); entry: the page entry.
TextureValueKind GR_Texture_Classify(int64_t value, int32_t* id, TPageEntry** entry);
// The texture a value names: a texture id's, or a registered page entry's
// page; null for -1 and anything else (the white texture is drawn then).
CTexture* GR_Texture_From_Value(int64_t value);

// --- Textured quads (Graphics_TextureDraw.cpp) ---------------------------------------------------
// Each returns 1 when drawn, 0 for an invalid id or entry. Angles are radians,
// positive counter-clockwise on screen; alphas 0..1; colours 0xBBGGRR.

int GR_Texture_Draw(int id, float x, float y);

// The last page entry drawn in the plain page-entry form, as its values and
// its page's factors were then, with its offsets and texture coordinates as
// floats: a frame is mostly drawn many times in a row. Found by value, so a
// change to the entry or to its page's size is a miss; the entry's target
// size was fixed before it was kept, so a hit needs no fixing.
struct GR_PlainEntryMemo {
  uint64_t entry[2];  // sourceX .. targetHeight
  uint64_t scales;    // uScale, vScale
  float tx, ty, tw, th;
  uint64_t uv[4];     // each corner's u, v as the bytes of its vertex
};
extern GR_PlainEntryMemo g_PlainEntryMemo;
// The memo made for the entry on its page (a target size of 0 fixed first).
void GR_Texture_Plain_Remember(TPageEntry* entry, const TextureEntry* page);

// Whether the memo is the entry's on its page now.
inline bool GR_Texture_Plain_Is_Memo(const TPageEntry* entry, const TextureEntry* page) {
  static_assert(offsetof(TextureEntry, vScale) == offsetof(TextureEntry, uScale) + sizeof(float));
  const GR_PlainEntryMemo& m = g_PlainEntryMemo;
  uint64_t values[2], scales;
  std::memcpy(values, entry, sizeof(values));
  std::memcpy(&scales, &page->uScale, sizeof(scales));
  return ((values[0] ^ m.entry[0]) | (values[1] ^ m.entry[1]) | (scales ^ m.scales)) == 0;
}
// Writes the plain quad of the memo's entry with its top-left corner at
// (x, y) (its unturned corners straight into the vertices), eight bytes at
// a time: (u, v), (colour, x) and (y, z) of each vertex.
inline void GR_Texture_Plain_Write(VertexTCP* v, float x, float y) {
  static_assert(sizeof(VertexTCP) == 24 && offsetof(VertexTCP, colour) == 8 && offsetof(VertexTCP, y) == 16);
  const GR_PlainEntryMemo& m = g_PlainEntryMemo;
  const float l = x + m.tx, t = y + m.ty;
  const float r = l + m.tw, b = t + m.th;
  // The eight bytes of two 4-byte values in memory order.
  const auto pair = [](uint32_t first, uint32_t second) {
    if constexpr (std::endian::native == std::endian::little) return first | static_cast<uint64_t>(second) << 32;
    return static_cast<uint64_t>(first) << 32 | second;
  };
  const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  const uint32_t colour = GR_Colour_With_Alpha(0xFFFFFF, g_DrawState.alphaByte & 0xFF);
  const uint32_t z = bits(g_View.drawingDepth);
  const uint64_t cl = pair(colour, bits(l)), cr = pair(colour, bits(r)), tz = pair(bits(t), z), bz = pair(bits(b), z);
  uint8_t* out = reinterpret_cast<uint8_t*>(v);
  const auto put = [&out](uint64_t word) {
    std::memcpy(out, &word, 8);
    out += 8;
  };
  put(m.uv[0]), put(cl), put(tz);
  put(m.uv[1]), put(cr), put(tz);
  put(m.uv[2]), put(cr), put(bz);
  put(m.uv[3]), put(cl), put(bz);
}
// The plain page-entry form's common case, with no call (every sprite's
// default draw comes here first): the quad is written when the entry and
// its page are valid, the entry is the memo's, the pending batch takes the
// quad and no corner ids are asked for; false otherwise, nothing written.
inline bool GR_Texture_Draw_TPE_Pending(const TPageEntry* entry, float x, float y) {
  if (entry == nullptr || g_DrawState.cornerIDEnabled) return false;
  const TextureEntry* page = GR_Texture_Entry(entry->texture);
  if (page == nullptr || !GR_Texture_Plain_Is_Memo(entry, page)) return false;
  VertexTCP* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Quads_Pending(page->texture, sizeof(VertexTCP), 1));
  if (v == nullptr) return false;
  GR_Texture_Plain_Write(v, x, y);
  return true;
}
int GR_Texture_Draw_TPE(TPageEntry* entry, float x, float y);
int GR_Texture_Draw_Ext(int id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale, float angle,
                        uint32_t colour, float alpha);
int GR_Texture_Draw_Ext_TPE(TPageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                            float angle, uint32_t colour, float alpha);
int GR_Texture_Draw_Part(int id, float left, float top, float width, float height, float x, float y, float xScale,
                         float yScale, float angle, uint32_t colour, float alpha);
int GR_Texture_Draw_Part_TPE(TPageEntry* entry, float left, float top, float width, float height, float x, float y,
                             float xScale, float yScale, float angle, uint32_t colour, float alpha);
int GR_Texture_Draw_General(int id, float left, float top, float width, float height, float x, float y, float xScale,
                            float yScale, float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                            uint32_t colour4, float alpha);
int GR_Texture_Draw_General_TPE(TPageEntry* entry, float left, float top, float width, float height, float x, float y,
                                float xScale, float yScale, float angle, uint32_t colour1, uint32_t colour2,
                                uint32_t colour3, uint32_t colour4, float alpha);
int GR_Texture_Draw_Pos_TPE(TPageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                            float y4, uint32_t colour, float alpha);
// The most cells a tiling draws along one axis: twice the larger side of the
// drawing area in pixels, and a margin. Along an axis that would need more
// (tiles finer than a pixel), one tile is stretched over the drawn part, so a
// tiling never costs more than what is drawn, whatever size a room, view or
// image claims.
int64_t GR_Tile_Limit();
// The region bounds the tiling (room pixels), narrowed to the current view.
int GR_Texture_Draw_Tiled(int id, bool tileAcross, bool tileDown, uint32_t colour, float xOrigin, float yOrigin, float x,
                          float y, float xScale, float yScale, float regionLeft, float regionTop, float regionWidth,
                          float regionHeight, float alpha);
// The current view rectangle bounds the tiling.
int GR_Texture_Draw_Tiled_TPE(TPageEntry* entry, bool tileAcross, bool tileDown, uint32_t colour, float xOrigin,
                              float yOrigin, float x, float y, float xScale, float yScale, float alpha);
// Corners 1 to 4 clockwise from the top-left; colours as given (alpha
// included).
int GR_Texture_Draw_Quad(CTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                         float ua, float va, float ub, float vb, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                         uint32_t colour4);
// Draws the rectangle (sx, sy, sw, sh) of src at (dx, dy) into the current
// render target, whose size is dest's (surface copies).
void GR_D3D_Copy_Texture_Region(CTexture* dest, int dx, int dy, CTexture* src, int sx, int sy, int sw, int sh);
