// File fonts: a TrueType or OpenType file opened with FreeType, one glyph per
// character of the face's Unicode map, and glyph images rendered on first use
// into slots of a 512 x 512 cache page owned by the font. When every slot is
// taken, the slot filled longest ago is given to the next glyph.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Files/Base/Console.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Base/LoadSave.h"
#include "Memory/MemoryManager.h"

namespace {

// LoadFace passes this for both width and height, so the page is square and the slot count depends
// only on the face's metrics.
constexpr int32_t kCachePageSize = 512;
// The top byte is zero so that RenderGlyph can OR a glyph's alpha in at bit 24; the colour stays
// white whatever the alpha.
constexpr uint32_t kTransparentWhite = 0x00FFFFFFu;  // bytes 255, 255, 255, 0

// 26.6 fixed point up to whole pixels.
int32_t Ceil26(FT_Pos v) { return static_cast<int32_t>((v + 63) >> 6); }

// Glyph records hold 16-bit values. Saturating keeps an oversized metric at the limit: 40000
// becomes 32767, where a plain cast would give -25536.
int16_t ToInt16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); }

// The page's pixels (CPU copy) and its row length, or null.
CTexture* CachePage(const GlyphCache* cache) { return GR_Texture_Get(cache->textureID); }

// The rectangle is clipped to the page on all four sides, so one that hangs over an edge, or has
// no area, writes nothing outside pPixels.
void ClearRect(CTexture* page, int32_t x, int32_t y, int32_t w, int32_t h) {
  const int32_t tw = page->Width(), th = page->Height();
  for (int32_t row = std::max(y, 0); row < std::min(y + h, th); ++row)
    for (int32_t col = std::max(x, 0); col < std::min(x + w, tw); ++col) page->pPixels[static_cast<size_t>(row) * tw + col] = kTransparentWhite;
}

}  // namespace

// A page of 512 x 512 with slots of 20 x 24 gives (508 / 22) * (508 / 26) = 23 * 19 = 437. The
// added gap keeps the divisors above zero even for a slot of size 0, and a page too small for its
// borders counts as 0 slots.
int32_t GlyphCache_SlotCount(int32_t pageWidth, int32_t pageHeight, int32_t slotWidth, int32_t slotHeight) {
  if (slotWidth < 0 || slotHeight < 0 || pageWidth < 4 || pageHeight < 4) return 0;
  return ((pageWidth - 4) / (slotWidth + 2)) * ((pageHeight - 4) / (slotHeight + 2));
}

int32_t Font_GlyphPixelAlpha(int pixelMode, const uint8_t* row, int32_t column) {
  switch (pixelMode) {
    case FT_PIXEL_MODE_MONO:
      // Column 10 lies in byte 1 under the mask 0x80 >> 2 = 0x20.
      return (row[column >> 3] & (0x80 >> (column & 7))) != 0 ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2:
      // Four pixels share a byte, the leftmost in the high bits: column 5 is byte 1 shifted right
      // by 4.
      return ((row[column >> 2] >> (6 - 2 * (column & 3))) & 3) * 63;
    case FT_PIXEL_MODE_GRAY4:
      return ((row[column >> 1] >> (4 - 4 * (column & 1))) & 15) * 7;
    case FT_PIXEL_MODE_GRAY:
    case FT_PIXEL_MODE_LCD:
    case FT_PIXEL_MODE_LCD_V:
      return row[column];
    default:
      return -1;
  }
}

// --- The glyph cache -------------------------------------------------------------------------------

void GlyphCache::Init(int32_t width, int32_t height, FT_FaceRec_* ftFace) {
  // The old list must be gone first: the loop below appends to pLast, and only an empty list makes
  // the first new slot pFirst.
  FreeSlots();
  face = ftFace;
  pageWidth = width;
  pageHeight = height;
  gapX = gapY = 2;
  textureID = GR_Texture_Create_Blank(width, height, false);
  CTexture* page = CachePage(this);
  if (page != nullptr && page->pPixels != nullptr) {
    ClearRect(page, 0, 0, page->Width(), page->Height());
    CTexture_UpdateRect(page, 0, 0, width, height);
  }
  // These metrics exist only once the face has its character size, so LoadFace sets the size
  // before it calls Init. They are 26.6 values rounded up: 641 (just over 10 pixels) gives 11.
  slotWidth = Ceil26(face->size->metrics.max_advance);
  slotHeight = Ceil26(face->size->metrics.height);
  slotCount = GlyphCache_SlotCount(width, height, slotWidth, slotHeight);
  int32_t x = 2, y = 2;
  for (int32_t i = 0; i < slotCount; ++i) {
    GlyphSlot* slot = static_cast<GlyphSlot*>(MemoryManager::Alloc(sizeof(GlyphSlot), __FILE__, __LINE__, MemoryFill::Zero));
    slot->x = x;
    slot->y = y;
    // Slots are appended in page order, and RenderGlyph takes from the tail, so a fresh page fills
    // from its last slot back to its first.
    slot->pPrev = pLast;
    if (pLast != nullptr)
      pLast->pNext = slot;
    else
      pFirst = slot;
    pLast = slot;
    x += slotWidth + gapX;
    // With slots 20 wide on a page of 512, x runs 2, 24, ... 486; the next value, 508, is past 492
    // and starts a new row.
    if (x > width - slotWidth) {
      x = 2;
      y += slotHeight + gapY;
    }
  }
}

void GlyphCache::FreeSlots() {
  for (GlyphSlot* slot = pFirst; slot != nullptr;) {
    GlyphSlot* next = slot->pNext;
    MemoryManager::Free(slot);
    slot = next;
  }
  // With slotCount at 0, RenderGlyph returns at once until Init builds a new list.
  pFirst = pLast = nullptr;
  slotCount = 0;
}

// Takes the tail slot, moves it to the front and draws the glyph into it. A newly rendered glyph
// is therefore the last in line to lose its slot: with 437 slots, the 437th rendering after it
// takes the slot back.
void CFontTQ::RenderGlyph(GlyphCache* cache, FontGlyph* glyph) {
  // A cache that cannot hold two glyphs holds none: such glyphs draw nothing.
  if (cache->slotCount < 2 || cache->pLast == nullptr) return;
  // Leaving here, before the list or the glyph is touched, keeps the glyph at x = y = -1, so it
  // still counts as one without a slot.
  CTexture* page = CachePage(cache);
  if (page == nullptr || page->pPixels == nullptr) return;
  // Quads of the pending batch may sample the slot about to change.
  if (g_Batch.texture == page) GR_D3D_Flush_Batch();

  GlyphSlot* slot = cache->pLast;
  if (slot != cache->pFirst) {
    cache->pLast = slot->pPrev;
    cache->pLast->pNext = nullptr;
    slot->pPrev = nullptr;
    slot->pNext = cache->pFirst;
    cache->pFirst->pPrev = slot;
    cache->pFirst = slot;
  }
  // The former holder goes back to "no slot"; otherwise it would be drawn with the new glyph's
  // image. This comes before the new coordinates are stored, so it also works when both are the
  // same glyph.
  if (slot->pGlyph != nullptr) slot->pGlyph->x = slot->pGlyph->y = -1;
  slot->pGlyph = glyph;
  glyph->x = static_cast<int16_t>(slot->x);
  glyph->y = static_cast<int16_t>(slot->y);

  const int32_t sw = cache->slotWidth, sh = cache->slotHeight;
  const int32_t right = std::min(slot->x + sw, page->Width()), bottom = std::min(slot->y + sh, page->Height());
  // The new image may be smaller than the old one, or fail to render, so the whole slot is blanked
  // first. A glyph that fails keeps its slot and shows as empty.
  ClearRect(page, slot->x, slot->y, right - slot->x, bottom - slot->y);
  FT_Face face = cache->face;
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, glyph->character), FT_LOAD_DEFAULT) == 0 &&
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // Every image is placed against the same ascender, so glyphs share a baseline: ascender 1216
    // and bearing 896 give (320 + 63) >> 6 = 5 rows below the slot's top.
    const int32_t top = slot->y + static_cast<int32_t>((face->size->metrics.ascender - face->glyph->metrics.horiBearingY + 63) >> 6);
    const int32_t pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
    // Only what lies inside the slot is copied.
    for (int32_t r = 0; r < static_cast<int32_t>(bitmap.rows); ++r) {
      const int32_t py = top + r;
      if (py < slot->y || py >= bottom) continue;
      // With a negative pitch the rows are taken in reverse: of 10 rows, r = 0 reads stored row 9.
      const uint8_t* row = bitmap.buffer + static_cast<size_t>(bitmap.pitch < 0 ? static_cast<int32_t>(bitmap.rows) - 1 - r : r) * pitch;
      for (int32_t c = 0; c < static_cast<int32_t>(bitmap.width); ++c) {
        // The image starts at the slot's left edge; the left bearing is not applied here but kept
        // in the record's offset.
        const int32_t px = slot->x + c;
        if (px >= right) break;
        const int32_t alpha = Font_GlyphPixelAlpha(bitmap.pixel_mode, row, c);
        if (alpha < 0) break;
        page->pPixels[static_cast<size_t>(py) * page->Width() + px] = kTransparentWhite | (static_cast<uint32_t>(alpha) << 24);
      }
    }
  }
  // The slot is uploaded even when rendering failed, so that the old image disappears from the
  // texture as well as from the CPU copy.
  CTexture_UpdateRect(page, slot->x, slot->y, right - slot->x, bottom - slot->y);
}

// --- The font -------------------------------------------------------------------------------------

void CFontTQ::CreateFromFile(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last) {
  Clear();
  // Name and size must be set before LoadFreeType runs, because it and LoadFace read them from the
  // fields.
  m_pName = MemoryManager_StrDup(fileName != nullptr ? fileName : "", __FILE__, __LINE__);
  m_size = size;
  m_bold = bold ? 1 : 0;
  m_italic = italic ? 1 : 0;
  // The range is only limited and recorded; LoadFace makes its records from the face's whole
  // character map.
  m_first = std::max(first, 0);
  m_last = std::min(last, 255);
  m_antialias = 3;
  m_charset = 0;
  LoadFreeType();
}

void CFontTQ::LoadFreeType() {
  const char* name = m_pName;
  int size = 0;
  uint8_t* file = LoadSave_SaveFileExists(name) ? LoadSave_SaveLoadFile(name, &size) : LoadSave_BundleLoadFile(name, &size);
  // The font keeps its name and size but has no glyph table.
  if (file == nullptr) {
    DebugConsole->Output("FreeType :: unable to find font file %s\n", name);
    return;
  }
  LoadFace(file, size);
}

// Owns the file block on every path: it is freed on an error and kept in m_pFontFile on success,
// because FreeType reads from the block for as long as the face is open.
void CFontTQ::LoadFace(uint8_t* file, int32_t size) {
  const char* name = m_pName != nullptr ? m_pName : "";
  FT_Face face = nullptr;
  FT_Library library = Font_FreeTypeLibrary();
  // When FreeType did not start, a made-up error code leads into the same failure path.
  FT_Error e = library != nullptr ? FT_New_Memory_Face(library, file, size, 0, &face) : FT_Err_Invalid_Library_Handle;
  if (e != 0) {
    DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", e, e, name);
    MemoryManager::Free(file);
    return;
  }
  // The height in 26.6 points, kept within what FreeType takes.
  const int64_t height = std::clamp<int64_t>(static_cast<int64_t>(m_size) * 64, 0, 0x7FFFFFFF);
  // A zero width follows the height and zero resolutions mean 72 dpi, so one point is one pixel:
  // size 12 is passed as 768 and gives a 12-pixel em.
  e = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(height), 0, 0);
  if (e != 0) {
    DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", e, e);
  } else {
    e = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (e != 0) DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", e, e);
  }
  if (e != 0) {
    // The face reads from the file block, so it is closed before the block is freed.
    FT_Done_Face(face);
    MemoryManager::Free(file);
    return;
  }
  m_pFontFile = file;
  m_fontFileSize = size;

  // Count the map first: one record for the space, one per character.
  int32_t count = 1;
  FT_UInt index = 0;
  for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) {
    if (c <= 0xFFFF) ++count;
  }
  m_pGlyphRecords = static_cast<FontGlyph*>(MemoryManager::Alloc(count * sizeof(FontGlyph), __FILE__, __LINE__, MemoryFill::Zero));
  m_ppGlyphs = static_cast<FontGlyph**>(MemoryManager::Alloc(count * sizeof(FontGlyph*), __FILE__, __LINE__, MemoryFill::Zero));
  // Record 0 is a space whether or not the map has one. Its x and y stay 0 from the zero fill, not
  // -1, and it has an advance but no image size.
  FontGlyph* space = &m_pGlyphRecords[0];
  space->character = 32;
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), FT_LOAD_DEFAULT) == 0)
    space->advance = ToInt16(Ceil26(face->glyph->metrics.horiAdvance));
  m_ppGlyphs[0] = space;
  int32_t n = 1;
  const FT_Pos ascender = face->size->metrics.ascender;
  // Characters are 16-bit here: codes past 0xFFFF cannot be asked for and get
  // no record.
  for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0 && n < count; c = FT_Get_Next_Char(face, c, &index)) {
    if (c > 0xFFFF) continue;
    FontGlyph& g = m_pGlyphRecords[n];
    g.character = static_cast<uint16_t>(c);
    g.x = g.y = -1;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
      const FT_Glyph_Metrics& m = face->glyph->metrics;
      g.width = ToInt16(Ceil26(m.width));
      // Measured from the top of the line, not of the image, to match where RenderGlyph puts it:
      // ascender 1216, height 896 and bearing 832 give 1280, or 20 pixels.
      g.height = ToInt16(Ceil26(ascender + m.height - m.horiBearingY));
      g.advance = ToInt16(Ceil26(m.horiAdvance));
      g.offset = ToInt16(Ceil26(m.horiBearingX));
    }
    m_ppGlyphs[n++] = &g;
  }
  m_glyphCount = n;
  // Only the pointers are sorted. The records stay where they are, so the cache slots can point at
  // them.
  std::qsort(m_ppGlyphs, static_cast<size_t>(n), sizeof(FontGlyph*), CompareGlyphs);
  m_glyphCache.Init(kCachePageSize, kCachePageSize, face);
  m_texture = m_glyphCache.textureID;
  m_edgeBias = 0.0f;
  m_lineHeight = Ceil26(face->size->metrics.height);
}
