/*
 * Keeps a fixed table of names and scores in memory and converts it to and from the byte form of
 * its file. Loading fills the table, HighScore_Add inserts into it and marks it changed, and
 * HighScore_Save writes it only when that mark is set. Each entry owns its name, so every path
 * that replaces a name frees the old one or moves its pointer to another entry. The display
 * settings share the teardown and supply the text for cleared entries.
 */
#include "Files/Step/Run_HighScore.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/LoadSave.h"
#include "Memory/MemoryManager.h"
#include "port/os/OS.h"

HighScoreDisplaySettings g_HighScoreDisplay;

namespace {

struct HighScoreEntry {
  char* name;  // memory-manager text, or null
  int32_t score;
};

HighScoreEntry g_HighScores[kHighScoreEntries] = {};
// Set only by HighScore_Add; loading and saving clear it.
bool g_HighScoreChanged = false;
constexpr const char kHighScoreFile[] = "hiscore.dat";
constexpr const char kDefaultNobody[] = "<nobody>";

char* HighScore_Copy(const char* text) { return MemoryManager_StrDup(text, __FILE__, __LINE__); }

// A copy of a name cut to what the file can give back: at most
// kHighScoreNameMax bytes, ending before a character whose bytes would pass
// that (a longer recorded name stops the reading of the table).
char* HighScore_NameCopy(const char* name) {
  size_t length = std::strlen(name);
  if (length > kHighScoreNameMax) {
    // For a 257-byte name ending in a two-byte character, name[256] is a continuation byte, so the
    // cut moves back to 255 and the whole character is dropped.
    length = kHighScoreNameMax;
    // Back to the first byte of the character the cut falls in.
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) length--;
  }
  return MemoryManager_StrNDup(name, length, __FILE__, __LINE__);
}

// Building the number byte by byte keeps the file format independent of the machine's byte order
// and of the alignment of p.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteU32(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value);
  p[1] = uint8_t(value >> 8);
  p[2] = uint8_t(value >> 16);
  p[3] = uint8_t(value >> 24);
}

// A name's bytes rounded up to the next multiple of 4.
size_t Padded(size_t n) { return (n + 3) & ~size_t(3); }

void HighScore_SavePath(char* path) { LoadSave_SavePath(kHighScoreFile, path, kLoadSavePathSize); }

}  // namespace

void HighScore_Clear() {
  const char* nobody = g_HighScoreDisplay.stringsSet ? g_HighScoreDisplay.nobody : kDefaultNobody;
  for (HighScoreEntry& entry : g_HighScores) {
    MemoryManager::Free(entry.name);
    // Each entry needs its own copy, because names are later freed one by one.
    entry.name = HighScore_Copy(nobody != nullptr ? nobody : "");
    entry.score = 0;
  }
}

void HighScore_Add(const char* name, int32_t score) {
  // The search relies on descending scores. With 90, 70, 70, 20, a new 70 stops at index 3 and
  // pushes the 20 down.
  int32_t place = 0;
  while (place < kHighScoreEntries && g_HighScores[place].score >= score) place++;
  if (place == kHighScoreEntries) return;
  // The last name is freed before the shift overwrites its pointer. The shift moves ownership down
  // one entry, so the old pointer at place must not be freed when it is replaced.
  MemoryManager::Free(g_HighScores[kHighScoreEntries - 1].name);
  for (int32_t i = kHighScoreEntries - 1; i > place; i--) g_HighScores[i] = g_HighScores[i - 1];
  g_HighScores[place].name = name != nullptr ? HighScore_NameCopy(name) : nullptr;
  g_HighScores[place].score = score;
  g_HighScoreChanged = true;
}

// The text stays owned by the table and is valid only until its entry is replaced or freed.
const char* HighScore_Name(int32_t place) {
  return place >= 1 && place <= kHighScoreEntries ? g_HighScores[place - 1].name : nullptr;
}

int32_t HighScore_Value(int32_t place) {
  return place >= 1 && place <= kHighScoreEntries ? g_HighScores[place - 1].score : 0;
}

bool HighScore_Changed() { return g_HighScoreChanged; }

void HighScore_LoadBytes(const uint8_t* data, size_t size) {
  g_HighScoreChanged = false;
  // The size test comes first, so that the signature and the recorded length can be read. The
  // recorded length may be smaller than size; the reading below is bounded by size.
  if (data == nullptr || size < 8 || std::memcmp(data, "HISC", 4) != 0 || ReadU32(data + 4) > size) return;
  const size_t end = size;
  size_t at = 8;
  for (HighScoreEntry& entry : g_HighScores) {
    // The checks keep at from passing end, so this unsigned subtraction cannot wrap.
    if (end - at < 4) return;
    const uint32_t length = ReadU32(data + at);
    MemoryManager::Free(entry.name);
    entry.name = nullptr;
    // Stopping here leaves this entry without a name but with its earlier score, and the entries
    // after it untouched. The limit also keeps the padding sum below from overflowing.
    if (length > kHighScoreNameMax) return;
    at += 4;
    // The name, its pad bytes and the score must lie inside the file.
    if (end - at < Padded(length) + 4) return;
    if (length > 0) {
      entry.name = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, MemoryFill::Uninitialised));
      std::memcpy(entry.name, data + at, length);
      entry.name[length] = '\0';
      at += Padded(length);
    }
    entry.score = int32_t(ReadU32(data + at));
    at += 4;
  }
}

void HighScore_LoadFile(const char* fullPath) {
  int size = 0;
  uint8_t* data = LoadSave_ReadFile(fullPath, &size);
  if (data == nullptr) {
    g_HighScoreChanged = false;
    return;
  }
  // A size that is not positive becomes 0, which HighScore_LoadBytes rejects without touching the
  // table.
  HighScore_LoadBytes(data, size_t(size > 0 ? size : 0));
  MemoryManager::Free(data);
}

void HighScore_Load() {
  char path[kLoadSavePathSize];
  HighScore_SavePath(path);
  HighScore_LoadFile(path);
}

uint8_t* HighScore_Encode(int32_t* size) {
  // Eight header bytes, then eight for each entry's length and score, plus the padded name. Ten
  // nameless entries take 88 bytes; one 5-byte name makes it 96.
  size_t total = 8;
  for (const HighScoreEntry& entry : g_HighScores) {
    total += 8;
    if (entry.name != nullptr) total += Padded(std::strlen(entry.name));
  }
  // The block can start uninitialised because the loop below writes every byte, padding included.
  // Both loops must therefore count sizes alike.
  uint8_t* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(total), __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(data, "HISC", 4);
  WriteU32(data + 4, uint32_t(total));
  size_t at = 8;
  for (const HighScoreEntry& entry : g_HighScores) {
    const size_t length = entry.name != nullptr ? std::strlen(entry.name) : 0;
    WriteU32(data + at, uint32_t(length));
    at += 4;
    if (length > 0) {
      std::memcpy(data + at, entry.name, length);
      std::memset(data + at + length, 0xF0, Padded(length) - length);
      at += Padded(length);
    }
    // An entry without a name keeps its score too: the reader takes the score
    // after a length of 0 as it does after a name.
    WriteU32(data + at, uint32_t(entry.score));
    at += 4;
  }
  *size = int32_t(total);
  return data;
}

void HighScore_SaveFile(const char* fullPath) {
  g_HighScoreChanged = false;
  int32_t size = 0;
  uint8_t* data = HighScore_Encode(&size);
  _WriteFile(fullPath, data, size);
  MemoryManager::Free(data);
}

void HighScore_Save() {
  if (!g_HighScoreChanged) return;
  char path[kLoadSavePathSize];
  HighScore_SavePath(path);
  HighScore_SaveFile(path);
}

void HighScore_Free() {
  for (HighScoreEntry& entry : g_HighScores) {
    MemoryManager::Free(entry.name);
    entry.name = nullptr;
    entry.score = 0;
  }
  HighScoreDisplaySettings& s = g_HighScoreDisplay;
  MemoryManager::Free(s.fontName);
  MemoryManager::Free(s.caption);
  MemoryManager::Free(s.nobody);
  MemoryManager::Free(s.escapeText);
  // Besides clearing the freed pointers this resets stringsSet, so a later HighScore_Clear uses
  // the default text.
  s = HighScoreDisplaySettings{};
}
