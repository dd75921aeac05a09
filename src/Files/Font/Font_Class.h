// CFontTQ: one font, a table of glyphs sorted by character code and the image
// the glyphs are cut from. Four kinds share the class, told apart by their
// fields:
//   - fonts of the game file's FONT chunk: glyphs read in place from the file,
//     on a texture-page item of the file;
//   - the built-in "debug" font: glyphs on a 256 x 128 page item of its own;
//   - sprite fonts: every glyph is one frame of a sprite (m_sprite >= 0);
//   - file fonts: a FreeType face, each glyph rendered on first use into a
//     512 x 512 glyph-cache texture owned by the font (Font_FreeType.cpp).
// A font draws and measures one line of 16-bit characters; line breaking,
// alignment and spacing belong to the text layout (Graphics_Text).
#pragma once

#include <cstddef>
#include <cstdint>

struct TPageEntry;
struct FT_FaceRec_;

// The glyph record: eight 16-bit little-endian values, the same in the FONT
// chunk and in memory. File-font glyphs have x = y = -1 (0xFFFF) until they
// hold a slot of the glyph cache; in sprite fonts `width` is the frame drawn.
// The kerning pairs that may follow a record in the file are not read.
struct __attribute__((packed)) FontGlyph {
  uint16_t character;
  int16_t x;
  int16_t y;
  int16_t width;
  int16_t height;
  int16_t advance;
  int16_t offset;  // from the pen to the image's left edge
  int16_t kerningCount;
};
static_assert(sizeof(FontGlyph) == 16, "glyph records are 16 bytes");

// A slot of the glyph cache page, in a list ordered by last rendering (the
// front was filled last).
struct GlyphSlot {
  GlyphSlot* pNext;
  GlyphSlot* pPrev;
  FontGlyph* pGlyph;  // null when free
  int32_t x, y;
};

struct GlyphCache {
  GlyphSlot* pFirst = nullptr;
  GlyphSlot* pLast = nullptr;
  int32_t textureID = -1;  // the page; the font's own texture
  int32_t slotCount = 0;
  FT_FaceRec_* face = nullptr;
  int32_t slotWidth = 0, slotHeight = 0;
  int32_t pageWidth = 0, pageHeight = 0;
  int32_t gapX = 2, gapY = 2;

  // Creates the page (transparent white) and its slots; the slot size comes
  // from the face's size metrics.
  void Init(int32_t width, int32_t height, FT_FaceRec_* ftFace);
  // Frees every slot (the page goes with the font's texture).
  void FreeSlots();
};

// The number of slots a page of width x height holds for slots of the given
// size with gaps of 2 (and a border of 2).
int32_t GlyphCache_SlotCount(int32_t pageWidth, int32_t pageHeight, int32_t slotWidth, int32_t slotHeight);
// The alpha of one pixel of a FreeType bitmap row: 1-bit (most significant bit
// first) 255 or 0, 2-bit value x 63, 4-bit value x 7, 8-bit gray and the LCD
// modes the byte itself; -1 for any other pixel mode.
int32_t Font_GlyphPixelAlpha(int pixelMode, const uint8_t* row, int32_t column);

class CFontTQ {
 public:
  CFontTQ();
  virtual ~CFontTQ();
  CFontTQ(const CFontTQ&) = delete;
  CFontTQ& operator=(const CFontTQ&) = delete;

  // Back to the reset values; frees what the font owns (not the file's glyphs).
  void Clear();

  // --- Constructors of the other kinds (each starts from the reset values) ----------------
  // The built-in font: table holds x, y, width, height (bytes) per character
  // from first to last; the page is the texture id of the font image.
  void CreateBuiltIn(const uint8_t* table, int32_t first, int32_t last, int32_t texture);
  // A sprite font for the UTF-8 characters, one per frame.
  void CreateFromSprite(int32_t sprite, const char* characters, bool proportional, int32_t separation);
  // A file font (Font_FreeType.cpp): the file read from the local folder, else
  // the installed folder.
  void CreateFromFile(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
  // Fills an empty font from its FONT record (checked by the loader); 1.
  int LoadFromChunk(const uint8_t* record, const uint8_t* base);

  // --- Queries ---------------------------------------------------------------------------
  // The glyph, rendering a file-font glyph that holds no slot; null for none.
  FontGlyph* FindGlyph(uint16_t character);
  int32_t GetShift(uint16_t character);
  // Sum of the advances of a zero-terminated line; 0 for null.
  int32_t TextWidth(const uint16_t* text);
  // The page item's handle when the font has one, else its texture id.
  int64_t GetTexture();
  bool GetItalic() const { return m_italic != 0; }

  // --- Drawing one line (colours 0xBBGGRR, alpha 0..1, angles in degrees) --------------------
  void Draw(const uint16_t* text, uint32_t colour, float x, float y, float alpha);
  void DrawTransformed(const uint16_t* text, uint32_t colour, float x, float y, float xScale, float yScale, float angle,
                       float alpha);
  void DrawColour(const uint16_t* text, uint32_t colour1, uint32_t colour2, float x, float y, float alpha,
                  uint32_t colour3, uint32_t colour4);
  void DrawTransformedColour(const uint16_t* text, uint32_t colour1, uint32_t colour2, float x, float y, float xScale,
                             float yScale, float angle, float alpha, uint32_t colour3, uint32_t colour4);

  // The font's own texture from its alpha image (Font_InitTextures).
  void InitTexture();
  void FreeTexture();

  // Opens the face of a font file held in memory (a memory-manager block the
  // font takes over) and builds the glyph table and the cache; on a FreeType
  // error the console names it and the font stays empty.
  void LoadFace(uint8_t* file, int32_t size);

  // Gives a file-font glyph a slot of the cache and renders it.
  void RenderGlyph(GlyphCache* cache, FontGlyph* glyph);

  static int CompareGlyphs(const void* a, const void* b);

  // --- Fields ------------------------------------------------------------------------------
  char* m_pName = nullptr;  // memory-manager text, owned
  int32_t m_size = 12;
  uint8_t m_bold = 0;
  uint8_t m_italic = 0;
  int32_t m_charset = 0;
  int32_t m_antialias = 0;
  int32_t m_first = 32;
  int32_t m_last = 128;
  int32_t m_sprite = -1;
  int32_t m_pageWidth = 0;
  int32_t m_pageHeight = 0;
  int32_t m_lineHeight = 0;
  int32_t m_alphaImageSize = 0;
  uint8_t* m_pAlphaImage = nullptr;  // memory-manager block, owned
  int32_t m_texture = -1;            // own texture (file fonts: the cache page)
  TPageEntry* m_pPageItem = nullptr;  // in the game file, or owned (built-in font)
  bool m_ownsPageItem = false;
  int32_t m_glyphCount = 0;
  FontGlyph** m_ppGlyphs = nullptr;  // memory-manager block of pointers
  // The records of every kind but game-file fonts (whose records stay in the
  // file): one memory-manager block owned by the font, or null.
  FontGlyph* m_pGlyphRecords = nullptr;
  float m_xScale = 1.0f;
  float m_yScale = 1.0f;
  float m_edgeBias = 0.5f;
  uint8_t* m_pFontFile = nullptr;  // memory-manager block, owned (file fonts)
  int32_t m_fontFileSize = 0;
  GlyphCache m_glyphCache;

 private:
  void FreeGlyphs();
  void LoadFreeType();
  // The page or own texture's entry for drawing: the CTexture, the page
  // item's position and the reciprocal texture size.
  bool TextureFor(struct CTexture** texture, float* px0, float* py0, float* ru, float* rv);
  void DrawLine(const uint16_t* text, uint32_t colour, float x, float y, float xScale, float yScale, float angle,
                float alpha);
  void DrawLineColour(const uint16_t* text, uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4,
                      float x, float y, float xScale, float yScale, float angle, float alpha);
};
