// The font table: every font of the game by index with a parallel list of
// names (memory-manager texts). The FONT chunk fills it when the game file is
// loaded (Font_Init, then Font_Load); game code appends fonts made from font
// files or sprites. Indices are stable: a deleted font leaves its slot empty
// and new fonts always go to the end. The table also keeps the character
// table of the FONT chunk (used by font_add_sprite) and the FreeType library
// that every file font is opened with.
#pragma once

#include <cstdint>

class CFontTQ;
struct FT_LibraryRec_;

struct FontResources {
  CFontTQ** ppItems = nullptr;  // memory-manager block of capacity entries
  char** ppNames = nullptr;     // parallel; null with an empty slot
  int32_t count = 0;            // entries in use
  int32_t capacity = 0;
};
extern FontResources g_Fonts;

// Starts FreeType when it is not running ("Error while initialising FreeType
// %d\n" on failure), then empties the table.
void Font_Init();
// The FONT chunk loader: u32 count, count u32 record offsets (0: an empty
// slot), the records and their glyphs, and the 512-byte character table at
// the chunk's end. 1 on success; 0 when a record, a glyph or the character
// table does not fit the chunk (the game file is then marked damaged).
int Font_Load(uint8_t* body, uint32_t length, uint8_t* base);
bool Font_Exists(int32_t index);
// The font, null for an empty slot or an index out of range.
CFontTQ* Font_Data(int32_t index);
// The name; "<undefined>" when the font does not exist (never null; borrowed).
const char* Font_GetName(int32_t index);
// The lowest index of an existing font with exactly that name, or -1.
int32_t Font_Find(const char* name);
// Appending: the new font is named "__newfont" + its index; the index.
int32_t Font_Add(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation);
// Replacing keeps the slot's name; 1, or 0 (nothing changes) for an index
// outside the table.
int Font_Replace(int32_t index, const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
int Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
int Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional, int32_t separation);
// 1 when a font was deleted, else 0.
int Font_Delete(int32_t index);
// Each font's own texture ("Init Graphics"), and their release.
void Font_InitTextures();
void Font_FreeTextures();
// Shut-down: textures, fonts, names, the table and the FreeType library.
void Font_Free();
// The library file fonts open their faces with; null when it did not start.
FT_LibraryRec_* Font_FreeTypeLibrary();
