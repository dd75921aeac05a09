/*
 * Owns the game's fonts in two parallel arrays, fonts and names, that share one count and
 * capacity. Font_Load checks the whole chunk before it fills the table; later fonts are built
 * complete and then handed to Font_Append or Font_Put, which take ownership. Font_Init has to run
 * before any font file is opened, since faces need its FreeType library. Fonts and the character
 * table may point into the loaded game file, so that memory must outlive them. Font_Free ends with
 * the library, after the fonts.
 */
#include "Files/Font/Font_Main.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Files/Base/Console.h"
#include "Files/Font/Font_Class.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Base/GameFile.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Support_UTF8.h"
#include "Memory/MemoryManager.h"

FontResources g_Fonts;

namespace {

// Font_Load rejects a chunk with more fonts than this, and Font_Append refuses to grow past it.
constexpr uint32_t kMaxFonts = 0x100000;
// The fixed part of a record; its last value, at 40, is the number of glyph offsets that follow.
constexpr uint32_t kRecordBytes = 44;
constexpr uint32_t kCharacterTableBytes = 512;
constexpr uint32_t kGlyphBytes = 16;

FT_Library s_FreeType = nullptr;
// The last 512 bytes of the FONT chunk: 256 16-bit character codes, read in
// place; null without a FONT chunk.
const uint8_t* s_pCharacterTable = nullptr;

// Both arrays are resized from the same old capacity, so the field changes last. Font_ClearTable
// walks up to the capacity, so entries not yet in use must be null.
void Font_Resize(int32_t capacity) {
  MemoryManager::ResizeArray(&g_Fonts.ppItems, g_Fonts.capacity, capacity, __FILE__, __LINE__);
  MemoryManager::ResizeArray(&g_Fonts.ppNames, g_Fonts.capacity, capacity, __FILE__, __LINE__);
  g_Fonts.capacity = capacity;
}

void Font_ClearTable() {
  for (int32_t i = 0; i < g_Fonts.capacity; ++i) {
    delete g_Fonts.ppItems[i];
    MemoryManager::Free(g_Fonts.ppNames[i]);
  }
  MemoryManager::Free(g_Fonts.ppItems);
  MemoryManager::Free(g_Fonts.ppNames);
  g_Fonts = {};
}

// The checks of one FONT record: the record and its glyph offsets inside the
// chunk, its texts and its page item inside the file. The reason, or null.
const char* Font_CheckRecord(const uint8_t* base, const uint8_t* body, uint32_t length, uint32_t offset) {
  // Offsets count from the start of the file (base), not of the chunk. The fixed part is checked
  // first because the glyph count is read from it.
  const uint8_t* record = GameFile_ChunkRecord(base, body, length, offset, kRecordBytes);
  if (record == nullptr) return "a FONT record lies outside its chunk";
  const uint32_t glyphs = GameFile_U32(record + 40);
  // The first test keeps the product from wrapping: a count of 0x40000000 would make 4 * glyphs
  // equal 0 and pass as a record of 44 bytes.
  if (glyphs > length / 4 || GameFile_ChunkRecord(base, body, length, offset, kRecordBytes + 4 * glyphs) == nullptr)
    return "a FONT glyph table runs past its chunk";
  bool bad = false;
  GameFile_Text(GameFile_U32(record), &bad);
  GameFile_Text(GameFile_U32(record + 4), &bad);
  if (bad) return "a FONT name lies outside the file";
  const uint32_t item = GameFile_U32(record + 28);
  // Offset 0 is accepted as "no page item", as it is for single glyphs below.
  if (item != 0 && TPageEntry_FromOffset(item) == nullptr) return "a FONT image lies outside the file";
  for (uint32_t i = 0; i < glyphs; ++i) {
    const uint32_t glyph = GameFile_U32(record + kRecordBytes + 4 * i);
    if (glyph != 0 && GameFile_ChunkRecord(base, body, length, glyph, kGlyphBytes) == nullptr)
      return "a FONT glyph lies outside its chunk";
  }
  return nullptr;
}

// A new slot at the end, named "__newfont" + its index, for the font.
int32_t Font_Append(CFontTQ* font) {
  if (g_Fonts.count >= static_cast<int32_t>(kMaxFonts)) {
    // The font already belongs to this function, so it is deleted here when the table is full; the
    // callers only pass on the -1.
    delete font;
    return -1;
  }
  if (g_Fonts.count == g_Fonts.capacity) Font_Resize(g_Fonts.count + 5);
  // The index is always the old count. Slots emptied by Font_Delete are not reused, so an index
  // held by game code never comes to mean an appended font.
  const int32_t index = g_Fonts.count++;
  g_Fonts.ppItems[index] = font;
  char name[40];
  std::snprintf(name, sizeof name, "__newfont%d", index);
  MemoryManager::Free(g_Fonts.ppNames[index]);
  g_Fonts.ppNames[index] = MemoryManager_StrDup(name, __FILE__, __LINE__);
  return index;
}

// Puts the font in the slot (keeping the slot's name); the old font goes
// after the new one was made.
int Font_Put(int32_t index, CFontTQ* font) {
  // The callers have checked the index. The slot may be empty, in which case the delete does
  // nothing; a slot emptied by Font_Delete has also lost its name, so the new font there reports
  // "<undefined>".
  CFontTQ* old = g_Fonts.ppItems[index];
  g_Fonts.ppItems[index] = font;
  delete old;
  return 1;
}

// Frame i's character is entry first + i of the FONT chunk's table; past the
// table's 256 entries, or in a game without FONT, the code itself.
char* SpriteCharacters(int32_t sprite, int32_t first, bool fromTable) {
  const CSprite* data = Sprite_Data(sprite);
  // At most one character per 16-bit code: a skeleton sprite counts
  // 2147483647 frames, far more than a text of them could hold.
  const int32_t frames = data != nullptr ? std::clamp(data->m_numFrames, 0, 65536) : 0;
  // A 16-bit code takes at most three bytes in UTF-8, so 65536 frames need at most 196609 bytes
  // with the terminator. The caller frees the text.
  char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(frames) * 3 + 1, __FILE__, __LINE__, MemoryFill::Zero));
  char* out = text;
  for (int32_t i = 0; i < frames; ++i) {
    const int64_t entry = static_cast<int64_t>(first) + i;
    uint32_t code = static_cast<uint16_t>(entry);
    // With first = 250 and 10 frames, frames 0 to 5 use table entries 250 to 255, and frames 6 to
    // 9 become the codes 256 to 259.
    if (fromTable && s_pCharacterTable != nullptr && entry >= 0 && entry < 256)
      code = s_pCharacterTable[2 * entry] | (s_pCharacterTable[2 * entry + 1] << 8);
    // A zero byte would end the text: character 0 goes as its two-byte form,
    // which reads back as 0, so every frame keeps its place.
    if (code == 0) {
      *out++ = static_cast<char>(0xC0);
      *out++ = static_cast<char>(0x80);
      continue;
    }
    UTF8_PutChar(&out, code);
  }
  *out = 0;
  return text;
}

CFontTQ* NewSpriteFont(int32_t sprite, const char* characters, bool proportional, int32_t separation) {
  CFontTQ* font = new CFontTQ();
  font->CreateFromSprite(sprite, characters, proportional, separation);
  return font;
}

}  // namespace

FT_LibraryRec_* Font_FreeTypeLibrary() { return s_FreeType; }

void Font_Init() {
  // A library that is already running is kept, so calling this again only empties the table.
  if (s_FreeType == nullptr) {
    const FT_Error e = FT_Init_FreeType(&s_FreeType);
    if (e != 0) {
      DebugConsole->Output("Error while initialising FreeType %d\n", e);
      // Null is what LoadFace tests for, so file fonts then fail with a message instead of using a
      // bad handle.
      s_FreeType = nullptr;
    }
  }
  Font_ClearTable();
  s_pCharacterTable = nullptr;
}

int Font_Load(uint8_t* body, uint32_t length, uint8_t* base) {
  uint32_t count = 0;
  // The size is worked out in 64 bits so that it cannot wrap. A table of 3 fonts needs at least 4
  // + 12 + 512 = 528 bytes.
  if (!GameFile_TableCount(body, length, &count) || count > kMaxFonts ||
      static_cast<uint64_t>(length) < 4 + 4 * static_cast<uint64_t>(count) + kCharacterTableBytes) {
    GameFile_Corrupt("the FONT table runs past its chunk");
    return 0;
  }
  // Every record is checked before the table is touched, so a damaged chunk leaves the present
  // fonts in place and the second loop can read without checks.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = GameFile_U32(body + 4 + 4 * i);
    if (offset == 0) continue;
    const char* reason = Font_CheckRecord(base, body, length, offset);
    if (reason != nullptr) {
      GameFile_Corrupt(reason);
      return 0;
    }
  }
  Font_ClearTable();
  s_pCharacterTable = body + length - kCharacterTableBytes;
  if (count == 0) return 1;
  Font_Resize(static_cast<int32_t>(count));
  // Empty slots count too, so a font's index equals its position in the chunk's offset list.
  g_Fonts.count = static_cast<int32_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = GameFile_U32(body + 4 + 4 * i);
    if (offset == 0) continue;
    const uint8_t* record = base + offset;
    CFontTQ* font = new CFontTQ();
    font->LoadFromChunk(record, base);
    g_Fonts.ppItems[i] = font;
    bool bad = false;
    const char* name = GameFile_Text(GameFile_U32(record), &bad);
    MemoryManager::Free(g_Fonts.ppNames[i]);
    g_Fonts.ppNames[i] = MemoryManager_StrDup(name != nullptr ? name : "", __FILE__, __LINE__);
  }
  return 1;
}

bool Font_Exists(int32_t index) { return index >= 0 && index < g_Fonts.count && g_Fonts.ppItems[index] != nullptr; }

CFontTQ* Font_Data(int32_t index) { return (index >= 0 && index < g_Fonts.count) ? g_Fonts.ppItems[index] : nullptr; }

const char* Font_GetName(int32_t index) {
  if (!Font_Exists(index) || g_Fonts.ppNames[index] == nullptr) return "<undefined>";
  return g_Fonts.ppNames[index];
}

int32_t Font_Find(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < g_Fonts.count; ++i) {
    if (g_Fonts.ppItems[i] != nullptr && g_Fonts.ppNames[i] != nullptr && std::strcmp(g_Fonts.ppNames[i], name) == 0) return i;
  }
  return -1;
}

int32_t Font_Add(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last) {
  CFontTQ* font = new CFontTQ();
  // No result comes back from the load: a font whose file is missing or unreadable is still
  // appended and gets an index, but has no glyphs.
  font->CreateFromFile(fileName, size, bold, italic, first, last);
  return Font_Append(font);
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation) {
  // Here the frames go through the chunk's character table, while Font_ReplaceSprite uses the
  // codes themselves: for first = 33, frame 0 is the character in table entry 33 here and
  // character 33 there.
  char* characters = SpriteCharacters(sprite, first, true);
  const int32_t index = Font_Append(NewSpriteFont(sprite, characters, proportional, separation));
  MemoryManager::Free(characters);
  return index;
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation) {
  return Font_Append(NewSpriteFont(sprite, characters, proportional, separation));
}

int Font_Replace(int32_t index, const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last) {
  // Tested before anything is built, so a bad index costs nothing. An empty slot inside the table
  // is accepted and filled.
  if (index < 0 || index >= g_Fonts.count) return 0;
  CFontTQ* font = new CFontTQ();
  font->CreateFromFile(fileName, size, bold, italic, first, last);
  // The old font goes even if the new file could not be loaded.
  return Font_Put(index, font);
}

int Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation) {
  if (index < 0 || index >= g_Fonts.count) return 0;
  char* characters = SpriteCharacters(sprite, first, false);
  const int result = Font_Put(index, NewSpriteFont(sprite, characters, proportional, separation));
  MemoryManager::Free(characters);
  return result;
}

int Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional, int32_t separation) {
  if (index < 0 || index >= g_Fonts.count) return 0;
  return Font_Put(index, NewSpriteFont(sprite, characters, proportional, separation));
}

int Font_Delete(int32_t index) {
  if (!Font_Exists(index)) return 0;
  // The count is not lowered, so the other fonts keep their indices; the null entries are what
  // Font_Exists and Font_Find skip.
  delete g_Fonts.ppItems[index];
  g_Fonts.ppItems[index] = nullptr;
  MemoryManager::Free(g_Fonts.ppNames[index]);
  g_Fonts.ppNames[index] = nullptr;
  return 1;
}

void Font_InitTextures() {
  for (int32_t i = 0; i < g_Fonts.count; ++i)
    if (g_Fonts.ppItems[i] != nullptr) g_Fonts.ppItems[i]->InitTexture();
}

void Font_FreeTextures() {
  for (int32_t i = 0; i < g_Fonts.count; ++i)
    if (g_Fonts.ppItems[i] != nullptr) g_Fonts.ppItems[i]->FreeTexture();
}

void Font_Free() {
  Font_FreeTextures();
  // The fonts go before the library, because FT_Done_FreeType destroys any face still open and
  // would leave them with dangling pointers.
  Font_ClearTable();
  s_pCharacterTable = nullptr;
  if (s_FreeType != nullptr) FT_Done_FreeType(s_FreeType);
  s_FreeType = nullptr;
}
