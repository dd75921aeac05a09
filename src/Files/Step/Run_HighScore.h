// The high-score table: ten entries {name, score}, best first, read at
// start-up from "hiscore.dat" in the save area and written back at shutdown
// when it changed. Also the display settings of the high-score builtins; of
// them only the nobody text has an effect (it fills emptied entries).
//
// "hiscore.dat", integers 32-bit little-endian: "HISC", the file's total
// length, then ten entries: the name's length n (0 for none), n bytes of name,
// 0xF0 pad bytes up to a multiple of 4, the score (an entry without a name
// keeps its score too).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kHighScoreEntries = 10;
constexpr uint32_t kHighScoreNameMax = 256;  // a longer recorded name stops the reading

// The settings the high-score builtins keep. The texts are memory-manager
// copies once game code set them; until then they are the defaults
// ("Times New Roman", "Top Ten Players", "<nobody>", "press <Escape> to
// close"). After highscore_set_strings a null nobody text stands for none.
struct HighScoreDisplaySettings {
  int32_t background = -1;
  bool border = true;
  int32_t backColour = 0xF0FBFF;
  int32_t newColour = 0xFF;
  int32_t otherColour = 0;
  int32_t fontSize = 12;
  char* fontName = nullptr;
  char* caption = nullptr;
  char* nobody = nullptr;
  char* escapeText = nullptr;
  bool fontSet = false;
  bool stringsSet = false;
};
extern HighScoreDisplaySettings g_HighScoreDisplay;

// Every entry gets a fresh copy of the nobody text (an empty text when it is
// none) and the score 0; the changed flag is kept.
void HighScore_Clear();
// Inserts before the first entry whose score is lower (an equal score goes
// below it); the last entry drops out. Nothing when no entry is lower. A name
// longer than 256 bytes is kept cut at the last character boundary within
// them, so that the file gives back every entry.
void HighScore_Add(const char* name, int32_t score);
// The name (may be null) and score of place 1 (best) to 10; null and 0 for
// another place.
const char* HighScore_Name(int32_t place);
int32_t HighScore_Value(int32_t place);
bool HighScore_Changed();

// Start-up: reads "hiscore.dat" of the save area into the table.
void HighScore_Load();
// Reads a whole file's bytes into the table: a short or foreign file, or one
// whose recorded length passes its end, leaves the table as it is. An entry
// whose name or score would pass the file's end, or whose name is longer than
// 256, stops the reading there. The changed flag is cleared.
void HighScore_LoadBytes(const uint8_t* data, size_t size);
void HighScore_LoadFile(const char* fullPath);
// The table in the file's form: a new memory-manager block of *size bytes.
uint8_t* HighScore_Encode(int32_t* size);
// Writes the table to the full path and clears the changed flag; a file that
// cannot be written is skipped silently.
void HighScore_SaveFile(const char* fullPath);
// Shutdown: writes "hiscore.dat" when the table changed.
void HighScore_Save();
// Teardown: frees the names and the display texts.
void HighScore_Free();
