// CFontTQ: the kinds of font, glyph lookup, measuring and drawing one line.
// Every way of drawing a line walks it glyph by glyph (WalkLine): page and
// file fonts write each glyph's quad straight into the batcher, where it joins
// the pending batch; sprite fonts draw frames of their sprite.
#include "Files/Font/Font_Class.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Files/Base/Colour.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Base/GameFile.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Support_UTF8.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// The corner of each of the six vertices in bits 0 (red) and 16 (blue):
// top-left none, top-right bit 0, bottom-right bit 16, bottom-left both.
constexpr uint32_t kCornerBits[6] = {0x00000000u, 0x00000001u, 0x00010000u, 0x00010000u, 0x00010001u, 0x00000000u};

char* CopyText(const char* text) { return text != nullptr ? MemoryManager_StrDup(text, __FILE__, __LINE__) : nullptr; }

// Walks a line glyph by glyph for every way of drawing it: each glyph is
// found (a file font renders it into its cache when it holds no slot) just
// before it is drawn, and the pen then moves by its advance along the angle.
// Rendering flushes the pending quads that sample the cache page, so a slot
// that a later glyph of the same line takes has already been drawn from: a
// line may hold more distinct glyphs than the cache has slots.
template <typename DrawGlyph>
void WalkLine(CFontTQ& font, const uint16_t* text, float x, float y, float xScale, float angle, DrawGlyph drawGlyph) {
  // Angles under a thousandth of a degree count as none, so penY stays exactly y along the whole
  // line.
  const bool rotated = std::fabs(angle) >= 0.001f;
  const float a = angle * kDegreesToRadians, s = std::sin(a), c = std::cos(a);
  float penX = x, penY = y;
  for (; *text != 0; ++text) {
    const FontGlyph* g = font.FindGlyph(*text);
    // A character without a glyph is skipped and moves the pen by nothing, which agrees with the 0
    // that GetShift gives it in TextWidth.
    if (g == nullptr) continue;
    drawGlyph(g, penX, penY);
    const float step = g->advance * xScale;
    penX += rotated ? step * c : step;
    // y grows downwards, so a positive angle turns the line anticlockwise: an advance of 10 at
    // xScale 2 and 90 degrees moves the pen 20 up.
    if (rotated) penY -= step * s;
  }
}

}  // namespace

// Clear frees what the pointers hold and tests m_texture, so the members must already have empty
// initial values when this body runs.
CFontTQ::CFontTQ() { Clear(); }

CFontTQ::~CFontTQ() {
  Clear();
  m_glyphCache.FreeSlots();
}

// qsort hands over pointers to the table's elements, which are pointers themselves, hence the
// double step. The characters are 16-bit, so their difference cannot overflow an int.
int CFontTQ::CompareGlyphs(const void* a, const void* b) {
  const FontGlyph* ga = *static_cast<const FontGlyph* const*>(a);
  const FontGlyph* gb = *static_cast<const FontGlyph* const*>(b);
  return static_cast<int>(ga->character) - static_cast<int>(gb->character);
}

// For a font from the chunk m_pGlyphRecords is null, as its records lie in the game file, and just
// the pointer table is freed.
void CFontTQ::FreeGlyphs() {
  MemoryManager::Free(m_ppGlyphs);
  MemoryManager::Free(m_pGlyphRecords);
  m_ppGlyphs = nullptr;
  m_pGlyphRecords = nullptr;
  m_glyphCount = 0;
}

// Releases what the font holds and sets the defaults. Each way of making a font here starts with
// it, so one object can be made again as another kind.
void CFontTQ::Clear() {
  MemoryManager::Free(m_pName);
  m_pName = nullptr;
  m_size = 12;
  m_bold = m_italic = 0;
  m_charset = 0;
  m_antialias = 0;
  m_first = 32;
  m_last = 128;
  m_xScale = m_yScale = 1.0f;
  m_edgeBias = 0.5f;
  m_sprite = -1;
  FreeTexture();
  MemoryManager::Free(m_pAlphaImage);
  m_pAlphaImage = nullptr;
  m_alphaImageSize = 0;
  m_lineHeight = 0;
  m_pageWidth = m_pageHeight = 0;
  // A page entry found through the chunk is not the font's to free; the one CreateBuiltIn
  // allocates is. GR_TPageEntry_Forget is given the entry, so it has to run before the memory
  // goes.
  if (m_ownsPageItem && m_pPageItem != nullptr) {
    GR_TPageEntry_Forget(m_pPageItem);
    MemoryManager::Free(m_pPageItem);
  }
  m_pPageItem = nullptr;
  m_ownsPageItem = false;
  FreeGlyphs();
  // The slots refer to glyphs just freed; they go with the face.
  m_glyphCache.FreeSlots();
  if (m_glyphCache.face != nullptr) FT_Done_Face(m_glyphCache.face);
  m_glyphCache = GlyphCache();
  // FreeType reads a font held in memory for as long as its face lives, so the file's bytes go
  // after FT_Done_Face.
  MemoryManager::Free(m_pFontFile);
  m_pFontFile = nullptr;
  m_fontFileSize = 0;
}

// --- The kinds ----------------------------------------------------------------------------------

int CFontTQ::LoadFromChunk(const uint8_t* record, const uint8_t* base) {
  Clear();
  const uint32_t item = GameFile_U32(record + 28);
  m_pPageItem = item != 0 ? TPageEntry_FromOffset(item) : nullptr;
  m_size = GameFile_I32(record + 8);
  m_bold = GameFile_U32(record + 12) != 0 ? 1 : 0;
  m_italic = GameFile_U32(record + 16) != 0 ? 1 : 0;
  // One word packs three values: the first character in the low 16 bits, the charset in the next 8
  // and the antialias level plus one in the top 8. A zero charset or level keeps the default from
  // Clear: 0x02000020 gives first 32, charset 0 and antialias 1.
  const uint32_t word = GameFile_U32(record + 20);
  m_first = static_cast<int32_t>(word & 0xFFFF);
  if (((word >> 16) & 0xFF) != 0) m_charset = static_cast<int32_t>((word >> 16) & 0xFF);
  if ((word >> 24) != 0) m_antialias = static_cast<int32_t>(word >> 24) - 1;
  m_last = GameFile_I32(record + 24);
  if (m_pPageItem != nullptr) {
    m_pageWidth = m_pPageItem->sourceWidth;
    m_pageHeight = m_pPageItem->sourceHeight;
  }
  m_xScale = GameFile_F32(record + 32);
  m_yScale = GameFile_F32(record + 36);
  bool bad = false;
  m_pName = CopyText(GameFile_Text(GameFile_U32(record + 4), &bad));
  // Glyph records stay in the file. An offset of 0 names no record: it takes
  // no entry of the table, so no search lands on it.
  const uint32_t count = GameFile_U32(record + 40);
  if (count != 0) m_ppGlyphs = static_cast<FontGlyph**>(MemoryManager::Alloc(count * sizeof(FontGlyph*), __FILE__, __LINE__, MemoryFill::Zero));
  // The records are taken in file order without a sort, so FindGlyph's binary search relies on the
  // file listing them by ascending character. With 5 offsets of which 2 are zero, the 3 glyphs are
  // packed at the front and m_glyphCount is 3.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = GameFile_U32(record + 44 + 4 * i);
    if (offset == 0) continue;
    // The record is used in place: FontGlyph has to match the file's layout byte for byte, and the
    // glyph is valid only while the file's memory is.
    FontGlyph* glyph = reinterpret_cast<FontGlyph*>(const_cast<uint8_t*>(base) + offset);
    m_ppGlyphs[m_glyphCount++] = glyph;
    m_lineHeight = std::max<int32_t>(m_lineHeight, glyph->height);
  }
  return 1;
}

void CFontTQ::CreateBuiltIn(const uint8_t* table, int32_t first, int32_t last, int32_t texture) {
  Clear();
  m_pName = CopyText("debug");
  m_size = 10;
  m_antialias = 3;
  m_charset = 0;
  m_first = first;
  m_last = last;
  // Both ends are included: 32 to 127 makes 96 glyphs. A last below first makes none, but the page
  // entry is still set up.
  const int32_t count = last - first + 1;
  if (count > 0) {
    m_pGlyphRecords = static_cast<FontGlyph*>(MemoryManager::Alloc(count * sizeof(FontGlyph), __FILE__, __LINE__, MemoryFill::Zero));
    m_ppGlyphs = static_cast<FontGlyph**>(MemoryManager::Alloc(count * sizeof(FontGlyph*), __FILE__, __LINE__, MemoryFill::Zero));
    for (int32_t i = 0; i < count; ++i) {
      FontGlyph& g = m_pGlyphRecords[i];
      // Each cell of the table is four bytes: x, y, width and height. The width serves as the
      // advance too, so the cells follow each other without a gap.
      const uint8_t* cell = table + 4 * i;
      g.character = static_cast<uint16_t>(first + i);
      g.x = cell[0];
      g.y = cell[1];
      g.width = cell[2];
      g.height = cell[3];
      g.advance = cell[2];
      g.offset = 0;
      g.kerningCount = 0;
      // The characters rise by one with i, so the table is already in the order the binary search
      // needs.
      m_ppGlyphs[i] = &g;
      m_lineHeight = std::max<int32_t>(m_lineHeight, g.height);
    }
    m_glyphCount = count;
  }
  // The texture is wrapped in a page entry covering 256 by 128, so this font draws through the
  // same path as a page font.
  m_pPageItem = static_cast<TPageEntry*>(MemoryManager::Alloc(sizeof(TPageEntry), __FILE__, __LINE__, MemoryFill::Zero));
  *m_pPageItem = {0, 0, 256, 128, 0, 0, 256, 128, 256, 128, static_cast<int16_t>(texture)};
  m_ownsPageItem = true;
  m_pageWidth = 256;
  m_pageHeight = 128;
}

void CFontTQ::CreateFromSprite(int32_t spriteIndex, const char* characters, bool proportional, int32_t separation) {
  Clear();
  const CSprite* sprite = Sprite_Data(spriteIndex);
  // Without the sprite the font stays as Clear left it, with no glyphs and m_sprite at -1.
  if (sprite == nullptr) return;
  m_sprite = spriteIndex;
  const char* text = characters != nullptr ? characters : "";
  const int32_t frames = std::max(sprite->m_numFrames, 0);
  // The characters, cut to the frame count, and a space when none of them
  // was one.
  uint16_t* list = static_cast<uint16_t*>(MemoryManager::Alloc((UTF8_Length(text) + 1) * sizeof(uint16_t), __FILE__, __LINE__, MemoryFill::Zero));
  int32_t count = 0;
  bool hasSpace = false;
  for (const char* p = text; *p != 0;) {
    const uint16_t c = UTF8_GetChar(&p);
    hasSpace = hasSpace || c == 32;
    if (count < frames) list[count++] = c;
  }
  // The list was allocated one longer than the text to leave room for this. With "AB" and 2 frames
  // the space gets index 2, which has no frame; that does no harm, as drawing skips character 32.
  if (!hasSpace) list[count++] = 32;

  m_pGlyphRecords = static_cast<FontGlyph*>(MemoryManager::Alloc(count * sizeof(FontGlyph), __FILE__, __LINE__, MemoryFill::Zero));
  m_ppGlyphs = static_cast<FontGlyph**>(MemoryManager::Alloc(count * sizeof(FontGlyph*), __FILE__, __LINE__, MemoryFill::Zero));
  int32_t widest = -999;
  for (int32_t i = 0; i < count; ++i) {
    FontGlyph& g = m_pGlyphRecords[i];
    // Summed in 64 bits: a separation near the integer limits cannot
    // overflow; the glyph keeps its 16-bit advance as before.
    int32_t offset = 0;
    int64_t advance = int64_t(separation) + sprite->m_width;
    // A proportional glyph is as wide as the visible part of its frame, and the negative offset
    // moves that part to the pen. With separation 2 and bounds from 3 to 10, the offset is -3 and
    // the advance 9.
    if (i < frames && proportional) {
      Bitmap32Rect* bounds = sprite->GetFrameBounds(i);
      offset = -bounds->left;
      advance = int64_t(separation) + bounds->right - bounds->left;
      // GetFrameBounds hands over memory that the caller has to free.
      MemoryManager::Free(bounds);
    }
    g.character = list[i];
    g.x = g.y = 0;
    // In a sprite font width holds the frame number, not a size: the drawing code passes it to the
    // sprite as the frame to draw.
    g.width = static_cast<int16_t>(i);
    g.height = static_cast<int16_t>(sprite->m_height);
    g.advance = static_cast<int16_t>(advance);
    g.offset = static_cast<int16_t>(offset);
    g.kerningCount = 0;
    m_ppGlyphs[i] = &g;
    m_lineHeight = std::max<int32_t>(m_lineHeight, g.height);
    if (g.character != 32) widest = std::max<int32_t>(widest, g.advance);
  }
  m_glyphCount = count;
  MemoryManager::Free(list);
  // The appended space is as wide as the widest glyph; a font of nothing but
  // that space keeps its own advance.
  if (!hasSpace && widest != -999) {
    // The records are still in list order, so the search from the end meets the appended space
    // first.
    for (int32_t i = count - 1; i >= 0; --i) {
      if (m_pGlyphRecords[i].character == 32) {
        m_pGlyphRecords[i].advance = static_cast<int16_t>(widest);
        break;
      }
    }
  }
  // Just the pointers are sorted, for the binary search; the records stay where they are, and each
  // keeps its own frame number.
  std::qsort(m_ppGlyphs, static_cast<size_t>(count), sizeof(FontGlyph*), CompareGlyphs);
  m_first = m_ppGlyphs[0]->character;
  m_last = m_first + count;
}

// --- Queries ------------------------------------------------------------------------------------

FontGlyph* CFontTQ::FindGlyph(uint16_t character) {
  // An empty font starts with high at -1, so the loop does not run and the answer is null.
  int32_t low = 0, high = m_glyphCount - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    FontGlyph* g = m_ppGlyphs[middle];
    if (g->character == character) {
      // A position of -1, -1 marks a glyph of a file font that has no slot in the cache. Rendering
      // may fail to give it one, so drawing code tests x again afterwards.
      if (m_glyphCache.face != nullptr && g->x == -1 && g->y == -1) RenderGlyph(&m_glyphCache, g);
      return g;
    }
    if (g->character < character)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return nullptr;
}

int32_t CFontTQ::GetShift(uint16_t character) {
  // Measuring needs no image: the search alone, without rendering.
  int32_t low = 0, high = m_glyphCount - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const FontGlyph* g = m_ppGlyphs[middle];
    if (g->character == character) return g->advance;
    if (g->character < character)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return 0;
}

// The sum is in unscaled font units and treats the text as one line; a caller that draws with a
// scale has to multiply by it.
int32_t CFontTQ::TextWidth(const uint16_t* text) {
  if (text == nullptr) return 0;
  int32_t width = 0;
  for (; *text != 0; ++text) width += GetShift(*text);
  return width;
}

// A font with neither a page entry nor a texture of its own answers -1.
int64_t CFontTQ::GetTexture() { return m_pPageItem != nullptr ? GR_TPageEntry_Handle(m_pPageItem) : m_texture; }

// --- Own texture --------------------------------------------------------------------------------

void CFontTQ::InitTexture() {
  // A file font's own texture is its glyph cache, made with the font.
  if (m_glyphCache.face != nullptr) return;
  FreeTexture();
  if (m_sprite >= 0 || m_pName == nullptr || m_pName[0] == 0) return;
  // The image needs one byte per pixel, so a 256 by 128 page takes 32768 bytes. The product is
  // formed in 64 bits so that large sizes cannot overflow and pass the test.
  if (m_pAlphaImage == nullptr || m_pageWidth <= 0 || m_pageHeight <= 0 ||
      static_cast<int64_t>(m_pageWidth) * m_pageHeight > m_alphaImageSize)
    return;
  m_texture = GR_Texture_Create_From_Alpha(m_pageWidth, m_pageHeight, m_pAlphaImage);
}

void CFontTQ::FreeTexture() {
  // Handle 0 is a real texture, so -1 stands for none; setting it makes a second call do nothing.
  if (m_texture >= 0) GR_Texture_Free(m_texture);
  m_texture = -1;
}

// --- Drawing ------------------------------------------------------------------------------------

bool CFontTQ::TextureFor(CTexture** texture, float* px0, float* py0, float* ru, float* rv) {
  *texture = nullptr;
  *px0 = *py0 = 0.0f;
  *ru = *rv = 0.0f;
  const TextureEntry* entry = nullptr;
  // Glyph positions on a page count from the page entry's source corner, returned in px0 and py0.
  // In the font's own texture they count from 0, 0.
  if (m_pPageItem != nullptr) {
    entry = GR_Texture_Entry(m_pPageItem->texture);
    *px0 = m_pPageItem->sourceX;
    *py0 = m_pPageItem->sourceY;
  } else if (m_texture >= 0) {
    entry = GR_Texture_Entry(m_texture);
  }
  // False means that the font names a texture whose entry cannot be found, and DrawLine then draws
  // nothing.
  if (entry == nullptr) return m_pPageItem == nullptr && m_texture < 0;  // no texture at all: drawn untextured
  *texture = entry->texture;
  *ru = entry->uScale;
  *rv = entry->vScale;
  return true;
}

void CFontTQ::DrawLine(const uint16_t* text, uint32_t colour, float x, float y, float xScale, float yScale, float angle,
                       float alpha) {
  if (text == nullptr || text[0] == 0) return;
  const bool rotated = std::fabs(angle) >= 0.001f;
  const float a = angle * kDegreesToRadians, s = std::sin(a), c = std::cos(a);
  if (m_sprite >= 0) {
    CSprite* sprite = Sprite_Data(m_sprite);
    WalkLine(*this, text, x, y, xScale, angle, [&](const FontGlyph* g, float penX, float penY) {
      // A space draws no frame, yet WalkLine still moves the pen by its advance.
      if (g->character == 32 || sprite == nullptr) return;
      const float o = g->offset * xScale;
      if (rotated)
        sprite->DrawExt(g->width, penX + o * c, penY - o * s, xScale, yScale, angle, colour, alpha);
      else
        sprite->DrawExt(g->width, penX + o, penY, xScale, yScale, angle, colour, alpha);
    });
    return;
  }

  CTexture* texture;
  float px0, py0, ru, rv;
  if (!TextureFor(&texture, &px0, &py0, &ru, &rv)) return;
  const uint32_t word = GR_Colour_With_Alpha(colour, GR_Alpha_To_Byte(alpha));
  uint32_t colours[6];
  // The corner number replaces the lowest bit of red and of blue: white, 0xFFFFFFFF, becomes
  // 0xFFFEFFFE at the top-left corner and stays as it is at the bottom-left.
  for (int k = 0; k < 6; ++k) colours[k] = g_DrawState.cornerIDEnabled ? ((word & ~0x00010001u) | kCornerBits[k]) : word;
  const float z = g_View.drawingDepth, b = m_edgeBias;
  const bool fileFont = m_glyphCache.face != nullptr;
  // The callback cannot stop WalkLine, so once the batcher gives no vertices this flag skips the
  // rest of the line.
  bool refused = false;
  WalkLine(*this, text, x, y, xScale, angle, [&](const FontGlyph* g, float penX, float penY) {
    // A file-font glyph without a slot (the cache cannot hold it) draws nothing.
    if (refused || (fileFont && g->x == -1)) return;
    // The vertices are taken after the last test that could skip the glyph, because all six are
    // then in the batch and have to be filled.
    VertexTCP* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, texture, sizeof(VertexTCP), 6));
    if (v == nullptr) {
      refused = true;
      return;
    }
    const float w = g->width * xScale, h = g->height * yScale, o = g->offset * xScale;
    float cx[4], cy[4];  // top-left, top-right, bottom-right, bottom-left
    if (!rotated) {
      const float left = penX + o;
      cx[0] = left - b, cy[0] = penY - b;
      cx[1] = left + w + b, cy[1] = penY - b;
      cx[2] = left + w + b, cy[2] = penY + h + b;
      cx[3] = left - b, cy[3] = penY + h + b;
    } else {
      // The quad's width runs along (c, -s) and its height along (s, c). At 90 degrees a glyph 8
      // wide and 12 high reaches 8 up and 12 to the right of its corner, before the edge bias.
      const float qx = penX + o * c, qy = penY - o * s;
      cx[0] = qx - b, cy[0] = qy - b;
      cx[1] = qx + w * c - b, cy[1] = qy - w * s - b;
      cx[2] = qx + w * c + h * s + b, cy[2] = qy - w * s + h * c + b;
      cx[3] = qx + h * s + b, cy[3] = qy + h * c + b;
    }
    float ua, va, ub, vb;
    // On a page the texture area grows by the same bias as the unrotated quad, so at scale 1
    // texels and pixels still match: x 20, width 8 and bias 0.5 read 19.5 to 28.5 from the page
    // corner. In the font's own texture the glyph's exact area is read.
    if (m_pPageItem != nullptr) {
      ua = (px0 + g->x - b) * ru, ub = (px0 + g->x + g->width + b) * ru;
      va = (py0 + g->y - b) * rv, vb = (py0 + g->y + g->height + b) * rv;
    } else {
      ua = g->x * ru, ub = (g->x + g->width) * ru;
      va = g->y * rv, vb = (g->y + g->height) * rv;
    }
    // Two triangles share the diagonal from top-left to bottom-right. The corner order has to stay
    // in step with kCornerBits, which is indexed by the same vertex number.
    v[0] = {ua, va, colours[0], cx[0], cy[0], z};
    v[1] = {ub, va, colours[1], cx[1], cy[1], z};
    v[2] = {ub, vb, colours[2], cx[2], cy[2], z};
    v[3] = {ub, vb, colours[3], cx[2], cy[2], z};
    v[4] = {ua, vb, colours[4], cx[3], cy[3], z};
    v[5] = {ua, va, colours[5], cx[0], cy[0], z};
  });
}

void CFontTQ::DrawLineColour(const uint16_t* text, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                             uint32_t colour4, float x, float y, float xScale, float yScale, float angle, float alpha) {
  if (text == nullptr) return;
  // The width and t are both unscaled, so the colour fractions do not depend on xScale.
  const float width = static_cast<float>(TextWidth(text));
  const bool rotated = std::fabs(angle) >= 0.001f;
  const float a = angle * kDegreesToRadians, s = std::sin(a), c = std::cos(a);
  const bool fileFont = m_glyphCache.face != nullptr;
  CSprite* sprite = m_sprite >= 0 ? Sprite_Data(m_sprite) : nullptr;
  float t = 0.0f;
  WalkLine(*this, text, x, y, xScale, angle, [&](const FontGlyph* g, float penX, float penY) {
    // A line of width 0 has no fractions to spread the colours over: 0.
    const float lf = width != 0.0f ? t / width : 0.0f;
    // With advances of 10 and 30 the first glyph spans 0 to 0.25 and the second 0.25 to 1. Each
    // right edge has the fraction of the next left edge, so the colours run on without a step.
    const float rf = width != 0.0f ? (t + g->advance) / width : 0.0f;
    // t moves for spaces and undrawn glyphs too, keeping it level with the pen.
    t += static_cast<float>(g->advance);
    // The colours go clockwise from the top-left corner, so the bottom edge blends from colour4 on
    // the left to colour3 on the right.
    const uint32_t topLeft = Colour_Merge(colour1, colour2, lf), topRight = Colour_Merge(colour1, colour2, rf);
    const uint32_t bottomRight = Colour_Merge(colour4, colour3, rf), bottomLeft = Colour_Merge(colour4, colour3, lf);
    const float o = g->offset * xScale;
    const float gx = rotated ? penX + o * c : penX + o, gy = rotated ? penY - o * s : penY;
    // The sprite takes the angle in degrees, while the texture calls below get it in radians as a.
    if (m_sprite >= 0) {
      if (g->character != 32 && sprite != nullptr)
        sprite->DrawGeneral(g->width, 0, 0, static_cast<float>(sprite->m_width), static_cast<float>(sprite->m_height), gx,
                            gy, xScale, yScale, angle, topLeft, topRight, bottomRight, bottomLeft, alpha);
    } else if (!(fileFont && g->x == -1)) {
      if (m_pPageItem != nullptr)
        GR_Texture_Draw_General_TPE(m_pPageItem, g->x, g->y, g->width, g->height, gx, gy, xScale, yScale, a, topLeft,
                                    topRight, bottomRight, bottomLeft, alpha);
      else if (m_texture >= 0)
        GR_Texture_Draw_General(m_texture, g->x, g->y, g->width, g->height, gx, gy, xScale, yScale, a, topLeft, topRight,
                                bottomRight, bottomLeft, alpha);
    }
  });
}

void CFontTQ::Draw(const uint16_t* text, uint32_t colour, float x, float y, float alpha) {
  DrawLine(text, colour, x, y, m_xScale, m_yScale, 0.0f, alpha);
}

void CFontTQ::DrawTransformed(const uint16_t* text, uint32_t colour, float x, float y, float xScale, float yScale,
                              float angle, float alpha) {
  // The given scales are used alone; the font's m_xScale and m_yScale are not multiplied in.
  DrawLine(text, colour, x, y, xScale, yScale, angle, alpha);
}

void CFontTQ::DrawColour(const uint16_t* text, uint32_t colour1, uint32_t colour2, float x, float y, float alpha,
                         uint32_t colour3, uint32_t colour4) {
  // colour3 and colour4 come last in this signature, after alpha, but directly after colour2 in
  // DrawLineColour.
  DrawLineColour(text, colour1, colour2, colour3, colour4, x, y, m_xScale, m_yScale, 0.0f, alpha);
}

void CFontTQ::DrawTransformedColour(const uint16_t* text, uint32_t colour1, uint32_t colour2, float x, float y,
                                    float xScale, float yScale, float angle, float alpha, uint32_t colour3,
                                    uint32_t colour4) {
  DrawLineColour(text, colour1, colour2, colour3, colour4, x, y, xScale, yScale, angle, alpha);
}
