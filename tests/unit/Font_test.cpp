// The font table and its FONT chunk loader, the text layout's line breaking
// and measuring, file fonts through FreeType and their glyph cache, and the
// glyph quads a line hands to the batcher.
#define TESS_CORPUS_REPLAY 1

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../../fuzz/FontFile_fuzz.cpp"
#include "ConsoleCapture_fixture.h"
#include "DrawDevice_fixture.h"
#include "Files/Base/TStringList.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Font/Graphics_Text.h"
#include "Files/Base/GameFile.h"
#include "Pack_Font.h"
#include "Pack_Texture.h"

namespace {

constexpr const char* kMonoFace = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A FONT chunk of one font built by hand: every character from 32 to 127
// with the given advance and glyph height (image width = advance), then the
// character table. The chunk is the whole image, so offsets count from it.
struct FontChunk {
  // With 96 characters the layout is fixed: the record fills bytes 8 to 51, the glyph offsets
  // start at 52, the 16-byte glyph records at 436, the name at 1972 and the character table at
  // 1981, for 2493 bytes in all. The damage cases below count on these places.
  std::vector<uint8_t> bytes;
  uint32_t glyphTable = 0;  // where the record's glyph offsets start

  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  // Overwrites four bytes that are already there and never grows the vector, so the place has to
  // be appended as zeros before it is patched.
  void Put32(uint32_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

  FontChunk(int16_t advance, int16_t height) {
    const uint32_t first = 32, last = 127, count = last - first + 1;
    U32(1);
    U32(8);
    const uint32_t record = 8;
    for (int i = 0; i < 11; ++i) U32(0);
    Put32(record + 8, 16);
    // The charset goes in the third byte and the antialias level in the fourth. The level is
    // stored one higher than the loaded font reports it: 4 here reads back as 3.
    Put32(record + 20, first | (7u << 16) | (4u << 24));
    Put32(record + 24, last);
    const float one = 1.0f;
    std::memcpy(bytes.data() + record + 32, &one, 4);
    std::memcpy(bytes.data() + record + 36, &one, 4);
    Put32(record + 40, count);
    glyphTable = static_cast<uint32_t>(bytes.size());
    for (uint32_t i = 0; i < count; ++i) U32(0);
    // Each record is appended first and its offset is known only then, so the zeroed table entry
    // is patched in the same pass. Glyph i ends up at 436 + 16 * i; 'A' is glyph 33 and sits at
    // 964.
    for (uint32_t i = 0; i < count; ++i) {
      Put32(glyphTable + 4 * i, static_cast<uint32_t>(bytes.size()));
      for (const int16_t v : {int16_t(first + i), int16_t(0), int16_t(0), advance, height, advance, int16_t(0), int16_t(0)})
        U16(static_cast<uint16_t>(v));
    }
    const uint32_t name = static_cast<uint32_t>(bytes.size());
    for (const char c : std::string("fnt_test")) bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
    Put32(record, name);
    Put32(record + 4, name);
    // The table maps every code to itself, 256 entries of two bytes. It must come last, because
    // one damage case cuts the chunk off before it.
    for (uint32_t c = 0; c < 256; ++c) U16(static_cast<uint16_t>(c));
  }

  // Loads the chunk as the game file's FONT chunk; 1 when it was read.
  int Load() {
    // The frame has to be set before the load: the offsets in the chunk are resolved against the
    // game file, which here is the chunk itself.
    GameFile_SetFrame(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return Font_Load(bytes.data(), static_cast<uint32_t>(bytes.size()), bytes.data());
  }
};

// A file that cannot be opened gives an empty vector instead of an error, and callers test for
// that to skip when a face is not installed.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file font of the face at the size, opened from memory.
CFontTQ* MonoFont(int32_t size) {
  const std::vector<uint8_t> face = ReadFile(kMonoFace);
  if (face.empty()) return nullptr;
  // The face is copied into a block from MemoryManager and handed to LoadFace. Nothing here frees
  // that block after the call, and the vector it came from dies on return, so the font must never
  // be given the vector's own storage.
  auto* file = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(face.size()), __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(file, face.data(), face.size());
  CFontTQ* font = new CFontTQ();
  // LoadFace takes no size, so the size must be in the font before the call.
  font->m_size = size;
  font->LoadFace(file, static_cast<int32_t>(face.size()));
  return font;
}

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_capture::CaptureConsole();
    Font_Init();
  }
  // The text state is reset before the fonts it may refer to are freed. The chunks are locals of
  // the test body and are already gone at this point, so the frame must not be left pointing at
  // their bytes.
  void TearDown() override {
    GR_Text_Reset();
    Font_Free();
    GR_Texture_Free_All();
    GameFile_SetFrame(nullptr, 0);
  }
};

// Splits a writable copy, terminator included, and narrows each 16-bit character to a char. The
// result is therefore only faithful for text in the ASCII range, which is all the cases use.
std::vector<std::string> Lines(const char* text, int32_t wrap) {
  std::vector<char> copy(text, text + std::strlen(text) + 1);
  TStringList list;
  GR_Text_Split_Lines(copy.data(), wrap, &list);
  std::vector<std::string> lines;
  for (const TStringListNode* n = list.m_pFirst; n != nullptr; n = n->m_pNext) {
    std::string line;
    for (const uint16_t* c = n->m_pLine; *c != 0; ++c) line += static_cast<char>(*c);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

// --- The FONT chunk and the table -------------------------------------------------------------------

TEST_F(FontTest, ChunkFontKeepsItsRecordAndGlyphsInPlace) {
  FontChunk chunk(10, 16);
  // Glyph 'B' has no record: its entry is not searched into.
  chunk.Put32(chunk.glyphTable + 4 * ('B' - 32), 0);
  ASSERT_EQ(chunk.Load(), 1);
  ASSERT_TRUE(Font_Exists(0));
  const CFontTQ* font = Font_Data(0);
  EXPECT_STREQ(Font_GetName(0), "fnt_test");
  EXPECT_STREQ(font->m_pName, "fnt_test");
  EXPECT_EQ(font->m_size, 16);
  EXPECT_EQ(font->m_first, 32);
  EXPECT_EQ(font->m_last, 127);
  EXPECT_EQ(font->m_charset, 7);
  EXPECT_EQ(font->m_antialias, 3);
  // The chunk counts 96 entries, and the one zeroed for 'B' is left out, which leaves 95. 'C'
  // after it must still be found, so the gap may not shift or end the list.
  EXPECT_EQ(font->m_glyphCount, 95);
  EXPECT_EQ(font->m_lineHeight, 16);
  EXPECT_EQ(Font_Data(0)->GetShift('A'), 10);
  EXPECT_EQ(Font_Data(0)->FindGlyph('B'), nullptr);
  EXPECT_EQ(Font_Data(0)->GetShift('C'), 10);
  EXPECT_EQ(Font_Find("fnt_test"), 0);
}

TEST_F(FontTest, DamagedChunksAreRefusedWithoutReadingOutsideThem) {
  struct Case {
    const char* what;
    void (*damage)(FontChunk&);
  };
  // Each case breaks one bound of the 2493-byte chunk. A glyph 8 bytes from the end lacks half of
  // its 16-byte record, and a font record 20 bytes from the end lacks 24 of its 44. The glyph
  // count 0x40000000 times 4 is 0 in 32 bits, so a size check done in that width would let it
  // through. The resize to 436 bytes keeps the glyph offsets and drops everything after them.
  const Case cases[] = {
      {"a glyph past the chunk", [](FontChunk& c) { c.Put32(c.glyphTable, static_cast<uint32_t>(c.bytes.size()) - 8); }},
      {"a record past the chunk", [](FontChunk& c) { c.Put32(4, static_cast<uint32_t>(c.bytes.size()) - 20); }},
      {"a glyph count past the chunk", [](FontChunk& c) { c.Put32(8 + 40, 0x40000000u); }},
      {"a name outside the file", [](FontChunk& c) { c.Put32(8, 0xFFFFFF00u); }},
      {"no room for the character table", [](FontChunk& c) { c.bytes.resize(8 + 44 + 4 * 96); }},
      {"a font count past the chunk", [](FontChunk& c) { c.Put32(0, 0x10000u); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FontChunk chunk(10, 16);
    k.damage(chunk);
    // The text is emptied for each case, so that the message found below was printed by this load
    // and not by an earlier one.
    console_capture::ConsoleText().clear();
    EXPECT_EQ(chunk.Load(), 0);
    EXPECT_TRUE(GameFile_IsCorrupt());
    EXPECT_NE(console_capture::ConsoleText().find("Bad game file"), std::string::npos);
  }
}

TEST_F(FontTest, RunTimeFontsAreAppendedAndSlotsStayPut) {
  FontChunk one(10, 16);
  ASSERT_EQ(one.Load(), 1);
  // The chunk's font holds slot 0, so these three take 1, 2 and 3, and each generated name ends in
  // its slot number.
  const int32_t a = Font_AddSpriteExt(-1, "x", false, 0);
  const int32_t b = Font_AddSpriteExt(-1, "x", false, 0);
  const int32_t c = Font_AddSpriteExt(-1, "x", false, 0);
  EXPECT_EQ(a, 1);
  EXPECT_STREQ(Font_GetName(b), "__newfont2");
  EXPECT_EQ(Font_Find("__newfont3"), c);
  // A sprite that does not exist gives a font without glyphs.
  EXPECT_EQ(Font_Data(a)->m_glyphCount, 0);
  EXPECT_EQ(Font_Delete(b), 1);
  EXPECT_FALSE(Font_Exists(b));
  EXPECT_STREQ(Font_GetName(b), "<undefined>");
  EXPECT_EQ(Font_Delete(b), 0);
  EXPECT_EQ(Font_Find("__newfont2"), -1);
  // Slot 2 is free by now, yet the new font gets 4: a deleted slot is not handed out again, so an
  // old index can never come to mean another font.
  EXPECT_EQ(Font_AddSpriteExt(-1, "x", false, 0), 4);
  EXPECT_EQ(Font_Replace(5, "none.ttf", 12, false, false, 32, 127), 0);
  // Five counts slots 0 to 4, the deleted one included. Replacing slot 5, one past the end, was
  // refused and did not grow the table.
  EXPECT_EQ(g_Fonts.count, 5);
  // Replacing keeps the slot's name.
  EXPECT_EQ(Font_ReplaceSpriteExt(0, -1, "y", false, 0), 1);
  EXPECT_STREQ(Font_GetName(0), "fnt_test");
  EXPECT_EQ(Font_Data(0)->m_glyphCount, 0);
}

// --- The layout ------------------------------------------------------------------------------------

TEST_F(FontTest, TextIsMeasuredByItsLines) {
  FontChunk chunk(10, 16);
  ASSERT_EQ(chunk.Load(), 1);
  GR_Text_Set_Font(0);
  EXPECT_EQ(GR_Text_Width("AB", -1, -1), 20);
  EXPECT_EQ(GR_Text_Height("A#B", -1, -1), 32);
  // The separation replaces the line height between lines but not for the last one: 2 * 20 + 16 =
  // 56. With -1 the line height itself is the separation, so three lines take 48.
  EXPECT_EQ(GR_Text_Height("a#b#c", 20, -1), 56);
  EXPECT_EQ(GR_Text_Height("a#b#c", -1, -1), 48);
  // "aaaa bbbb" is nine characters or 90 pixels and fits in 100, while a third word would make it
  // 140. The width is that of the widest line, 90, and the two lines are 32 high.
  EXPECT_EQ(GR_Text_Width("aaaa bbbb cccc", -1, 100), 90);
  EXPECT_EQ(GR_Text_Height("aaaa bbbb cccc", -1, 100), 32);
  // Not even one character fits: nothing.
  EXPECT_EQ(GR_Text_Height("abc", -1, 5), 0);
  EXPECT_EQ(GR_Text_Width(nullptr, -1, -1), 0);
  EXPECT_EQ(GR_Text_Height("", -1, -1), 0);
  // A character without a glyph measures 0.
  EXPECT_EQ(GR_Text_Width("A\x01" "A", -1, -1), 20);
}

TEST_F(FontTest, LinesBreakAtHashesReturnsAndWordsThatDoNotFit) {
  FontChunk chunk(10, 16);
  ASSERT_EQ(chunk.Load(), 1);
  GR_Text_Set_Font(0);
  struct Case {
    const char* text;
    int32_t wrap;
    std::vector<std::string> lines;
  };
  // Every character is 10 pixels wide, so "  ab" at wrap 40 shows that a line exactly as wide as
  // the limit fits. Spaces at a break or at the end are dropped, and leading ones are kept. A word
  // wider than the limit stays whole on its own line. Without wrapping, both characters of a
  // return and newline pair break; with wrapping, only the return does and the newline stays in
  // the next line. A final hash adds no empty line, but two in a row do.
  const Case cases[] = {
      {"A#B", -1, {"A", "B"}},
      {"A\\#B", -1, {"A#B"}},
      {"#A", -1, {"", "A"}},
      {"A\r\nB", -1, {"A", "", "B"}},
      {"A\r\nB", 1000, {"A", "\nB"}},
      {"aaaa bbbb cccc", 100, {"aaaa bbbb", "cccc"}},
      {"abcdefghijklmno xy", 50, {"abcdefghijklmno", "xy"}},
      {"ab abcdefghijklmno", 50, {"ab", "abcdefghijklmno"}},
      {"abc", 5, {}},
      {"Hello   ", 100, {"Hello"}},
      {"  ab cd", 40, {"  ab", "cd"}},
      // A break after a word wider than the wrap width still breaks.
      {"AAAAAAAAAAAA#BB", 20, {"AAAAAAAAAAAA", "BB"}},
      {"AAAAAAAAAAAA\rBB", 20, {"AAAAAAAAAAAA", "BB"}},
      {"A B AAAAAAAAAAAA#AAAAAAAAAAAA#B", 20, {"A", "B", "AAAAAAAAAAAA", "AAAAAAAAAAAA", "B"}},
      {"AAAAAAAAAAAA#", 20, {"AAAAAAAAAAAA"}},
      {"AAAAAAAAAAAA##B", 20, {"AAAAAAAAAAAA", "", "B"}},
      {"AAAAAAAAAAAA\\#B", 20, {"AAAAAAAAAAAA#B"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.text) + " wrap " + std::to_string(k.wrap));
    EXPECT_EQ(Lines(k.text, k.wrap), k.lines);
  }
}

TEST_F(FontTest, AlignmentsOtherThanOneAndTwoStoreZero) {
  GR_Text_Set_HAlign(5);
  EXPECT_EQ(GR_Text_Get_HAlign(), 0);
  GR_Text_Set_HAlign(2);
  EXPECT_EQ(GR_Text_Get_HAlign(), 2);
  GR_Text_Set_VAlign(-1);
  EXPECT_EQ(GR_Text_Get_VAlign(), 0);
  GR_Text_Set_VAlign(1);
  EXPECT_EQ(GR_Text_Get_VAlign(), 1);
  // A missing font falls back to the built-in one: 6 pixels a character.
  GR_Text_Set_Font(3);
  // No font is loaded in this test, so index 3 is missing, and the getter reports -1 instead of
  // the index that was asked for.
  EXPECT_EQ(GR_Text_Get_Font(), -1);
  EXPECT_STREQ(GR_Text_Font_In_Use()->m_pName, "debug");
  EXPECT_EQ(GR_Text_Width("AB", -1, -1), 12);
  GR_Text_Reset();
  EXPECT_EQ(GR_Text_Get_HAlign(), 0);
  EXPECT_EQ(GR_Text_Get_VAlign(), 0);
}

// The line height is the greatest cell, whatever the order of the glyphs: an
// empty cell (a space of another maker's font) or a taller one anywhere.
TEST_F(FontTest, ChunkFontLineIsItsGreatestCell) {
  FontChunk chunk(10, 16);
  // Finds the glyph's record through the offset table and patches its height, which follows four
  // 16-bit fields and so starts at byte 8. One byte is enough because the height of 16 leaves the
  // high byte 0.
  const auto setHeight = [&](char c, uint8_t height) {
    uint32_t g = 0;
    std::memcpy(&g, chunk.bytes.data() + chunk.glyphTable + 4 * (c - 32), 4);
    chunk.bytes[g + 8] = height;
  };
  // The space is the first glyph and 'g' lies in the middle. A line height taken from the first
  // glyph would be 0, and one from the last would be 16; only the maximum gives 18.
  setHeight(' ', 0);
  setHeight('g', 18);
  ASSERT_EQ(chunk.Load(), 1);
  EXPECT_EQ(Font_Data(0)->FindGlyph('g')->height, 18);
  EXPECT_EQ(Font_Data(0)->m_lineHeight, 18);
}

// Packed fonts: every pixel FreeType renders for an underscore or a
// descender lies in the glyph's cell, and every cell is one line high, at
// least the face's line, at every size from 10 to 24 of DejaVu Sans.
TEST(PackedFont, CellsHoldWhatLiesBelowTheLine) {
  const char* const path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::vector<uint8_t> file = ReadFile(path);
  if (file.empty()) GTEST_SKIP() << path << " is missing (scripts/deps installs it)";
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  // FreeType reads from this buffer for as long as the face is open and makes no copy, so the
  // vector must outlive FT_Done_Face.
  ASSERT_EQ(FT_New_Memory_Face(library, file.data(), static_cast<FT_Long>(file.size()), 0, &face), 0);
  for (int32_t size = 10; size <= 24; ++size) {
    PackTextures textures;
    PackFont font;
    font.size = size;
    font.first = 32;
    font.last = 127;
    PackFont_Render(font, file, textures);
    const PackTexturePicture& picture = textures.Picture(font.item);
    // The size is in 64ths of a point. Zero for the width means the same as the height, and zero
    // resolutions mean 72 dpi, at which a point is a pixel.
    ASSERT_EQ(FT_Set_Char_Size(face, 0, size * 64, 0, 0), 0);
    // The metric is also in 64ths, and adding 63 before the shift rounds up: 1056, which is 16.5
    // pixels, becomes 17.
    const int32_t line = static_cast<int32_t>((face->size->metrics.height + 63) >> 6);
    ASSERT_FALSE(font.glyphs.empty());
    EXPECT_GE(font.glyphs[0].height, line) << "size " << size;
    for (const PackFontGlyph& g : font.glyphs) {
      const char c = static_cast<char>(g.character);
      EXPECT_EQ(g.height, font.glyphs[0].height) << "size " << size << " '" << c << "'";
      if (std::strchr("_gjpqy,", c) == nullptr) continue;
      ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER), 0);
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      // Coverage is compared as a sum over all pixels. If the cell cut off even one covered pixel
      // row of a descender, the sum kept in the picture would be smaller than the one FreeType
      // rendered.
      int64_t rendered = 0, kept = 0;
      for (uint32_t r = 0; r < bitmap.rows; ++r)
        for (uint32_t col = 0; col < bitmap.width; ++col) rendered += bitmap.buffer[r * bitmap.pitch + col];
      for (int32_t r = 0; r < g.height; ++r)
        for (int32_t col = 0; col < g.width; ++col)
          kept += picture.rgba[((static_cast<size_t>(g.y) + r) * picture.width + g.x + col) * 4 + 3];
      // Without this a glyph that rendered blank would pass the comparison below as 0 equal to 0.
      EXPECT_GT(rendered, 0) << c;
      EXPECT_EQ(kept, rendered) << "size " << size << " '" << c << "'";
    }
  }
  // The face goes first, because closing the library destroys its remaining faces and would leave
  // this handle dangling.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

// --- File fonts ------------------------------------------------------------------------------------

TEST_F(FontTest, FileFontReportsClampedRangeAndHasEveryCharacterOfItsMap) {
  CFontTQ font;
  // The range -5 to 300 is clamped to 0 to 255, and the italic flag is stored, even though the
  // file is never found and no glyph is loaded.
  font.CreateFromFile("no_such_face.ttf", 16, false, true, -5, 300);
  EXPECT_NE(console_capture::ConsoleText().find("FreeType :: unable to find font file no_such_face.ttf\n"), std::string::npos);
  EXPECT_EQ(font.m_first, 0);
  EXPECT_EQ(font.m_last, 255);
  EXPECT_EQ(font.m_glyphCount, 0);
  EXPECT_TRUE(font.GetItalic());

  CFontTQ* mono = MonoFont(16);
  if (mono == nullptr) GTEST_SKIP() << kMonoFace << " is missing (scripts/deps installs it)";
  EXPECT_GT(mono->m_glyphCount, 256);
  EXPECT_EQ(mono->m_lineHeight, 19);
  EXPECT_EQ(mono->GetShift('A'), 10);
  EXPECT_EQ(mono->m_edgeBias, 0.0f);
  ASSERT_NE(mono->FindGlyph(0x2588), nullptr);  // past 255 too
  EXPECT_EQ(mono->m_glyphCache.slotCount, GlyphCache_SlotCount(512, 512, 10, 19));
  delete mono;
}

TEST_F(FontTest, GlyphsPastTheCacheEvictTheOldestAndRenderAgain) {
  CFontTQ* font = MonoFont(100);
  if (font == nullptr) GTEST_SKIP() << kMonoFace << " is missing";
  const int32_t slots = font->m_glyphCache.slotCount;
  // The bounds keep the loop below meaningful. It starts at '!', code 33, and needs one distinct
  // glyph per slot, so fewer than 60 slots keeps it within printable ASCII.
  ASSERT_GE(slots, 2);
  ASSERT_LT(slots, 60);
  FontGlyph* first = font->FindGlyph('A');
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->x, -1);
  // Every slot taken once more: 'A' was filled longest ago.
  for (uint16_t c = '!', taken = 0; taken < slots; ++c) {
    // 'A' already holds a slot, so the other glyphs fill the remaining ones and the last of them
    // has to push something out. Looking 'A' up here would count a slot that was not newly taken.
    if (c == 'A') continue;
    ASSERT_NE(font->FindGlyph(c), nullptr) << c;
    ++taken;
  }
  EXPECT_EQ(first->x, -1);
  EXPECT_EQ(first->y, -1);
  // Eviction takes only the slot: the glyph record stays at the same address with its position set
  // to -1, and the next lookup renders it again.
  FontGlyph* again = font->FindGlyph('A');
  EXPECT_EQ(again, first);
  EXPECT_NE(first->x, -1);
  // The rendered slot holds the glyph's coverage on the page.
  const CTexture* page = GR_Texture_Get(font->m_glyphCache.textureID);
  ASSERT_NE(page, nullptr);
  // Alpha is the top byte of a pixel, so this counts the pixels of the slot that have any coverage
  // at all. An 'A' of size 100 covers far more than 100 of them.
  int covered = 0;
  for (int y = first->y; y < first->y + font->m_glyphCache.slotHeight; ++y)
    for (int x = first->x; x < first->x + font->m_glyphCache.slotWidth; ++x)
      if ((page->pPixels[y * page->Width() + x] >> 24) != 0) ++covered;
  EXPECT_GT(covered, 100);
  delete font;
}

TEST_F(FontTest, HugeSizesSkipGlyphsTheCacheCannotHold) {
  CFontTQ* font = MonoFont(1000);
  if (font == nullptr) GTEST_SKIP() << kMonoFace << " is missing";
  EXPECT_LT(font->m_glyphCache.slotCount, 2);
  FontGlyph* g = font->FindGlyph('W');
  ASSERT_NE(g, nullptr);
  // The glyph is found but has no place on the page, which -1 marks. Its advance is still known,
  // so text in this font can be measured below even though it cannot be cached.
  EXPECT_EQ(g->x, -1);
  const uint16_t ww[] = {'W', 'W', 0};
  EXPECT_GT(font->TextWidth(ww), 0);
  delete font;
  // A face whose glyphs are larger than their slots stays inside the page.
  CFontTQ* large = MonoFont(230);
  ASSERT_NE(large, nullptr);
  for (uint16_t c = 'A'; c <= 'Z'; ++c) large->FindGlyph(c);
  delete large;
}

TEST(FontCache, SlotCountsAndPixelDepths) {
  // Laid edge to edge, 512 / 17 by 512 / 19 would be 30 * 26 = 780 slots. The lower count shows
  // that a slot takes more room than its bare size. A slot wider than the page gives 0, not a
  // negative or rounded-up count.
  EXPECT_EQ(GlyphCache_SlotCount(512, 512, 17, 19), 624);
  EXPECT_EQ(GlyphCache_SlotCount(512, 512, 600, 19), 0);
  // Pixels are packed from the high bits down: 0xC0 holds the 2-bit values 3, 0, 0, 0, and 0x40
  // has only its second pixel set. The highest 2-bit value gives 189 and the highest 4-bit one
  // 105, not 255. A mode that is not converted gives -1, which no alpha can be.
  const uint8_t two[] = {0xC0};
  const uint8_t four[] = {0xF0};
  const uint8_t mono[] = {0x40};
  const uint8_t grey[] = {0x7F};
  EXPECT_EQ(Font_GlyphPixelAlpha(FT_PIXEL_MODE_GRAY2, two, 0), 189);
  EXPECT_EQ(Font_GlyphPixelAlpha(FT_PIXEL_MODE_GRAY2, two, 1), 0);
  EXPECT_EQ(Font_GlyphPixelAlpha(FT_PIXEL_MODE_GRAY4, four, 0), 105);
  EXPECT_EQ(Font_GlyphPixelAlpha(FT_PIXEL_MODE_MONO, mono, 1), 255);
  EXPECT_EQ(Font_GlyphPixelAlpha(FT_PIXEL_MODE_MONO, mono, 0), 0);
  EXPECT_EQ(Font_GlyphPixelAlpha(FT_PIXEL_MODE_GRAY, grey, 0), 0x7F);
  EXPECT_EQ(Font_GlyphPixelAlpha(FT_PIXEL_MODE_BGRA, grey, 0), -1);
}

TEST_F(FontTest, EveryFontFileOfTheCorpusOpensOrIsRefused) {
  const std::filesystem::path dir = std::filesystem::path(TESS_SOURCE_DIR) / "fuzz" / "corpus" / "FontFile";
  // The subset seeds open with the space's record and one per character.
  const std::map<std::string, int32_t> opened = {
      {"sans_Ag_smiley", 5}, {"sans_composites_wide_map", 5}, {"mono_hinted", 4}, {"mono_short_offsets", 4}};
  int inputs = 0, seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = ReadFile(entry.path().string());
    // For a file that is not in the map the count is not checked; it only has to come back from
    // the call.
    const int32_t glyphs = FontFile_Open(bytes.data(), bytes.size());
    const auto seed = opened.find(name);
    if (seed != opened.end()) {
      EXPECT_EQ(glyphs, seed->second);
      ++seeds;
    }
    ++inputs;
  }
  // A seed that was renamed or deleted would otherwise drop out unnoticed, since the loop visits
  // only what is in the directory.
  EXPECT_EQ(seeds, int(opened.size()));
  EXPECT_GT(inputs, seeds);
  // And a real face, as installed, after its size byte.
  std::vector<uint8_t> face = ReadFile(kMonoFace);
  if (!face.empty()) {
    face.insert(face.begin(), 1);
    EXPECT_GT(FontFile_Open(face.data(), face.size()), 100);
  }
}

// --- Quads ---------------------------------------------------------------------------------------

class FontDrawTest : public draw_fixture::ScreenDeviceTest {
 protected:
  void TearDown() override {
    GR_Text_Reset();
    Font_Free();
    GameFile_SetFrame(nullptr, 0);
    ScreenDeviceTest::TearDown();
  }
};

// This fixture does not initialise the font table, so the test does it before the first load.
TEST_F(FontDrawTest, OnlyGlyphsThatDrawTakeVertices) {
  Font_Init();
  FontChunk chunk(10, 16);
  ASSERT_EQ(chunk.Load(), 1);
  CFontTQ* font = Font_Data(0);
  // The batch is emptied first, so the count after the draw is the line's own. Code 1 and 0x7000
  // have no glyph, and the two 'A's take two triangles each: 2 * 6 = 12 vertices.
  GR_D3D_Flush_Batch();
  const uint16_t line[] = {'A', 1, 'A', 0x7000, 0};
  font->Draw(line, 0xFF, 0, 0, 1.0f);
  EXPECT_EQ(g_Batch.count, 12);
  GR_D3D_Flush_Batch();
  // A line far past one request's limit goes in pieces, all of it drawn.
  std::vector<uint16_t> longLine(3001, 'A');
  longLine[3000] = 0;
  font->Draw(longLine.data(), 0xFF, 0, 0, 1.0f);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(g_Batch.count, 0);
  // The four-colour form of a line of width 0 merges with fractions 0, not
  // 0 / 0.
  FontChunk zero(0, 16);
  ASSERT_EQ(zero.Load(), 1);
  const uint16_t a[] = {'A', 'A', 0};
  Font_Data(0)->DrawColour(a, 0xFF, 0xFF0000, 0, 0, 1.0f, 0xFF0000, 0xFF);
}
