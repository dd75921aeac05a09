// The loaded game file, what the passes keep of it, and its bounded readers.
#include "Files/Base/GameFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Files/Base/Console.h"
#include "Memory/MemoryManager.h"
#include "port/os/OS.h"

GameFileState g_GameFile;

namespace {

// The image the running pass reads.
uint8_t* s_pBase = nullptr;
uint32_t s_Size = 0;
bool s_Corrupt = false;
// What the load passes were reading, and the first reason a load failed.
char s_Step[32] = "the game file";
char s_Failure[256] = "";

}  // namespace

// --- The image --------------------------------------------------------------------

namespace {
// The image came from LoadSave_MapFile, with this length.
bool s_ImageMapped = false;
uint32_t s_MappedSize = 0;

// The release has to match how the image was obtained. Clearing the flag makes a later
// memory-manager image go to Free and not to the unmapping.
void FreeImage() {
  if (s_ImageMapped)
    OS_UnmapFile(g_GameFile.pImage, s_MappedSize);
  else
    MemoryManager::Free(g_GameFile.pImage);
  g_GameFile.pImage = nullptr;
  s_ImageMapped = false;
}
}  // namespace

void GameFile_SetImage(uint8_t* image, uint32_t size) {
  ++g_GameFile.stringTextsGeneration;
  // Setting the block that is already held must not free it, as it stays in use.
  if (g_GameFile.pImage != image) FreeImage();
  g_GameFile.pImage = image;
  g_GameFile.imageSize = image != nullptr ? size : 0;
}

void GameFile_SetMappedImage(uint8_t* image, uint32_t size) {
  GameFile_SetImage(image, size);
  // Set only after GameFile_SetImage, which needs the old flag and size to release the previous
  // image and clears the flag as it does so.
  s_ImageMapped = image != nullptr;
  s_MappedSize = size;
}

void GameFile_Free() {
  FreeImage();
  // With the frame gone and its size 0, the range checks refuse every read of a byte or more.
  s_pBase = nullptr;
  s_Size = 0;
  // These three are C library copies and go back to the C library; pName points into the image and
  // is not freed by itself.
  std::free(g_GameFile.pConfigName);
  std::free(g_GameFile.pProjectName);
  std::free(g_GameFile.pDisplayName);
  MemoryManager::Free(g_GameFile.pTextureIDs);
  GameFile_SetDebugImage(nullptr, 0);
  // Every table points into the image or was freed above.
  const uint32_t generation = g_GameFile.stringTextsGeneration;
  g_GameFile = GameFileState{};
  // Carried past the reset: starting again at 1 could match a number that a holder of an old text
  // pointer had remembered.
  g_GameFile.stringTextsGeneration = generation + 1;
}

const char* GameFile_DisplayName() {
  if (g_GameFile.pDisplayName != nullptr && g_GameFile.pDisplayName[0] != '\0') return g_GameFile.pDisplayName;
  if (g_GameFile.pName != nullptr && g_GameFile.pName[0] != '\0') return g_GameFile.pName;
  return "Tessarine";
}

// Versions 10 to 14 hold the display name's offset at 100, where GameFile_PeekDisplayName reads
// it, so their room order starts at 104 or later.
uint32_t GEN8_RoomOrderOffset(uint8_t version) {
  if (version < 8) return 36;
  switch (version) {
    case 10: return 104;
    case 11: return 112;
    case 12: return 120;
    case 13: return 124;
    case 14: return 128;
    default: return 100;  // 8, 9 and 15 on
  }
}

const char* GameFile_String(uint32_t index) {
  if (g_GameFile.pStringTable == nullptr || index >= g_GameFile.stringCount) return nullptr;
  // Record offsets count from the frame, so the string table must belong to the image last given
  // to GameFile_SetFrame. The text starts 4 bytes into its record.
  const uint32_t record = GameFile_U32(g_GameFile.pStringTable + 4 * index);
  return record != 0 ? reinterpret_cast<const char*>(s_pBase + record + 4) : nullptr;
}

// --- Debug-information file -----------------------------------------------------------

void GameFile_SetDebugImage(uint8_t* image, uint32_t size) {
  if (g_GameFile.pDebugFile != image) MemoryManager::Free(g_GameFile.pDebugFile);
  g_GameFile.pDebugFile = image;
  g_GameFile.debugFileSize = image != nullptr ? size : 0;
  // The tables point into the debug image, so they cannot outlast a change of it.
  GameFile_ClearDebugTables();
}

void GameFile_ClearDebugTables() {
  g_GameFile.pDebugDBGI = g_GameFile.pDebugSCPT = g_GameFile.pDebugINST = g_GameFile.pDebugSRCF = nullptr;
  g_GameFile.debugDBGICount = g_GameFile.debugSCPTCount = g_GameFile.debugINSTCount = g_GameFile.debugSRCFCount = 0;
}

bool GameFile_DebugRecord(const uint8_t* table, uint32_t count, uint32_t index, uint32_t* record) {
  if (table == nullptr || index >= count) return false;
  const uint32_t at = GameFile_U32(table + 4 * index);
  // The offset is compared with the size first, so that the subtraction cannot wrap. In a 100-byte
  // image 96 is the last offset that passes.
  if (at == 0 || at > g_GameFile.debugFileSize || g_GameFile.debugFileSize - at < 4) return false;
  *record = at;
  return true;
}

int32_t Debug_EntryOfText(const char* codeText, bool (*taken)(int32_t entry)) {
  if (codeText == nullptr || g_GameFile.pImage == nullptr) return -1;
  // The entry whose code text this is, else the first whose code text reads
  // the same (a copy of the text, as a script keeps).
  int32_t same = -1;
  for (uint32_t index = 0, at = 0; index < g_GameFile.debugSCPTCount; index++) {
    // GameFile_DebugRecord vouches for one word only; the code text's offset is the second, so 8
    // bytes are needed.
    if (!GameFile_DebugRecord(g_GameFile.pDebugSCPT, g_GameFile.debugSCPTCount, index, &at) || g_GameFile.debugFileSize - at < 8) continue;
    const char* const text = GameFile_TextIn(g_GameFile.pImage, g_GameFile.imageSize, GameFile_U32(g_GameFile.pDebugFile + at + 4), nullptr);
    // Once a copy is noted, further copies are passed over without comparing, but the search goes
    // on because a later entry may be this very text.
    if (text == nullptr || (text != codeText && (same >= 0 || std::strcmp(text, codeText) != 0))) continue;
    // Asked only about entries that match. A taken entry is skipped even when it is the very text,
    // so a free copy can still be found.
    if (taken != nullptr && taken(int32_t(index))) continue;
    if (text == codeText) return int32_t(index);
    same = int32_t(index);
  }
  return same;
}

const char* Debug_SourceTextOfEntry(int32_t entry) {
  uint32_t at = 0;
  if (entry < 0 || !GameFile_DebugRecord(g_GameFile.pDebugSCPT, g_GameFile.debugSCPTCount, uint32_t(entry), &at))
    return nullptr;
  // The first word of the record counts from the debug image, unlike the second, which counts from
  // the game file.
  return GameFile_TextIn(g_GameFile.pDebugFile, g_GameFile.debugFileSize, GameFile_U32(g_GameFile.pDebugFile + at), nullptr);
}

const char* Debug_SourceTextOf(const char* codeText) {
  return Debug_SourceTextOfEntry(Debug_EntryOfText(codeText, nullptr));
}

bool Debug_SourceFile(const char* sourceText, int32_t sourcePosition, const char** path, int32_t* line) {
  const uint8_t* const text = reinterpret_cast<const uint8_t*>(sourceText);
  // The entry is recognised by the text's offset in the debug image, so a copy of the text held
  // elsewhere is refused here.
  if (text == nullptr || g_GameFile.pDebugFile == nullptr || g_GameFile.pDebugSRCF == nullptr || text < g_GameFile.pDebugFile ||
      text >= g_GameFile.pDebugFile + g_GameFile.debugFileSize)
    return false;
  // The entry whose source text this is.
  const uint32_t textOffset = static_cast<uint32_t>(text - g_GameFile.pDebugFile);
  uint32_t index = 0;
  for (uint32_t at = 0;; index++) {
    if (index >= g_GameFile.debugSCPTCount) return false;
    // Entries are tried in order and the first with this offset wins; its index then selects the
    // SRCF record too.
    if (GameFile_DebugRecord(g_GameFile.pDebugSCPT, g_GameFile.debugSCPTCount, index, &at) && GameFile_U32(g_GameFile.pDebugFile + at) == textOffset)
      break;
  }
  uint32_t record = 0;
  if (!GameFile_DebugRecord(g_GameFile.pDebugSRCF, g_GameFile.debugSRCFCount, index, &record)) return false;
  const uint32_t spans = GameFile_U32(g_GameFile.pDebugFile + record);
  // Dividing the room left avoids overflow in spans * 12: with 28 bytes after the count, 2 spans
  // are accepted and 3 refused.
  if (spans == 0 || spans > (g_GameFile.debugFileSize - record - 4) / 12) return false;
  // The text came through GameFile_TextIn: it ends inside the image.
  const int32_t length = static_cast<int32_t>(std::strlen(sourceText));
  int32_t pos = sourcePosition;
  // A position past the end counts as the last byte. An empty text gives -1, which ends in the
  // file's path without a line.
  if (pos >= length) pos = length - 1;
  // The last span that starts at or before the position (the first without one).
  const uint8_t* span = g_GameFile.pDebugFile + record + 4;
  for (uint32_t i = 1; i < spans && pos >= 0; i++) {
    const uint8_t* next = g_GameFile.pDebugFile + record + 4 + 12 * i;
    // The last match in table order is kept, so the result relies on the spans being sorted by
    // their start offset.
    if (GameFile_U32(next) <= static_cast<uint32_t>(pos)) span = next;
  }
  const char* file = GameFile_TextIn(g_GameFile.pDebugFile, g_GameFile.debugFileSize, GameFile_U32(span + 4), nullptr);
  if (file == nullptr) return false;
  *path = file;
  *line = -1;
  const uint32_t start = GameFile_U32(span);
  // The path is known but no span covers the position, so the call succeeds with line -1.
  if (pos < 0 || start > static_cast<uint32_t>(pos)) return true;
  int64_t number = GameFile_U32(span + 8);
  for (int32_t i = static_cast<int32_t>(start); i < pos; i++)
    if (sourceText[i] == '\n') number++;
  *line = number > INT32_MAX ? INT32_MAX : static_cast<int32_t>(number);
  return true;
}

// --- The image a pass reads ------------------------------------------------------------

void GameFile_SetFrame(uint8_t* file, uint32_t size) {
  // GameFile_String resolves its texts against the frame, so a new frame makes the old pointers
  // stale. The step's name is left as it was.
  ++g_GameFile.stringTextsGeneration;
  s_pBase = file;
  s_Size = file != nullptr ? size : 0;
  s_Corrupt = false;
  s_Failure[0] = '\0';
}

uint8_t* GameFile_Base() { return s_pBase; }

uint32_t GameFile_Size() { return s_Size; }

// --- Bounded reading ------------------------------------------------------------------

uint32_t GameFile_U32(const uint8_t* p) {
  // Putting the word together from bytes needs no alignment and gives the same value on a host of
  // either byte order.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

int32_t GameFile_I32(const uint8_t* p) { return static_cast<int32_t>(GameFile_U32(p)); }

float GameFile_F32(const uint8_t* p) {
  const uint32_t bits = GameFile_U32(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Subtracting avoids the overflow of offset + length. In a 100-byte image, offset 90 with length
// 10 fits and length 11 does not; an empty range at the very end passes.
int GameFile_InRange(uint32_t offset, uint32_t length) { return offset <= s_Size && length <= s_Size - offset ? 1 : 0; }

bool GameFile_TableCount(const uint8_t* body, uint32_t length, uint32_t* count) {
  *count = length >= 4 ? GameFile_U32(body) : 0;
  // The division keeps a huge count from overflowing: a 20-byte body has room for 4 entries.
  return length >= 4 && *count <= (length - 4) / 4;
}

const uint8_t* GameFile_ChunkRecord(const uint8_t* base, const uint8_t* body, uint32_t length, uint32_t offset,
                                    uint32_t bytes) {
  const uint64_t start = static_cast<uint64_t>(body - base);
  // The sum is made in 64 bits, so an offset near the 32-bit limit cannot wrap round into the
  // body.
  if (offset < start || static_cast<uint64_t>(offset) + bytes > start + length) return nullptr;
  return base + offset;
}

const char* GameFile_Text(uint32_t offset, bool* bad) { return GameFile_TextIn(s_pBase, s_Size, offset, bad); }

const char* GameFile_TextIn(const uint8_t* base, uint32_t size, uint32_t offset, bool* bad) {
  if (offset == 0) return nullptr;
  if (base != nullptr && offset < size) {
    const uint8_t* p = base + offset;
    // The search for the NUL stops at the end of the image, so a returned text can be read with
    // the usual string functions.
    if (std::memchr(p, 0, size - offset) != nullptr) return reinterpret_cast<const char*>(p);
  }
  // The flag is only ever set here, never cleared, so a caller can share one across several reads
  // and test it once.
  if (bad != nullptr) *bad = true;
  return nullptr;
}

void GameFile_Corrupt(const char* reason) {
  // Only the first damage since the frame was set is printed.
  if (!s_Corrupt) DebugConsole->Output("Bad game file: %s\n", reason);
  GameFile_NoteFailure(reason);
  s_Corrupt = true;
}

void GameFile_SetStep(const char* step) { std::snprintf(s_Step, sizeof s_Step, "%s", step); }

// The tag in the file has no NUL, so it is copied and ended here before it is formatted.
void GameFile_SetChunkStep(const uint8_t* tag) {
  char text[5];
  std::memcpy(text, tag, 4);
  text[4] = 0;
  char step[16];
  std::snprintf(step, sizeof step, "chunk %s", text);
  GameFile_SetStep(step);
}

void GameFile_NoteFailure(const char* reason) {
  // The step is read at this moment, so a pass has to name its step before it can fail.
  if (s_Failure[0] == '\0') std::snprintf(s_Failure, sizeof s_Failure, "%s: %s", s_Step, reason);
}

const char* GameFile_Failure() { return s_Failure[0] != '\0' ? s_Failure : nullptr; }

bool GameFile_IsCorrupt() { return s_Corrupt; }

namespace {

// The body of the first chunk of a whole game file whose tag is one of tags,
// walking the chunks with bounds; null when there is none or the walk meets a
// chunk that does not fit the file.
const uint8_t* PeekChunk(const uint8_t* image, uint32_t imageSize, std::initializer_list<const char*> tags,
                         uint32_t* length) {
  constexpr uint32_t kHeader = 8;  // a chunk: tag, length
  if (image == nullptr || imageSize < kHeader) return nullptr;
  // Starts after the file's own 8-byte header. at never exceeds imageSize, so the subtraction
  // cannot wrap; a first chunk with a 20-byte body moves at from 8 to 36.
  for (uint32_t at = kHeader; imageSize - at >= kHeader;) {
    const uint8_t* tag = image + at;
    const uint32_t size = GameFile_U32(tag + 4);
    // This check keeps the advance below inside the image and makes the returned length one the
    // caller can rely on.
    if (size > imageSize - at - kHeader) return nullptr;
    for (const char* want : tags) {
      if (std::memcmp(tag, want, 4) == 0) {
        *length = size;
        return tag + kHeader;
      }
    }
    at += kHeader + size;
  }
  return nullptr;
}

// The text whose offset the header holds at `at`, copied as GameFile_PeekName
// says; versions first to last only.
bool PeekHeaderText(const uint8_t* image, uint32_t imageSize, uint32_t at, uint8_t first, uint8_t last, char* name,
                    uint32_t size) {
  if (size == 0) return false;
  // Emptied before the first check that can fail on the file, so a false result leaves an empty
  // name.
  name[0] = '\0';
  uint32_t length = 0;
  const uint8_t* body = PeekChunk(image, imageSize, {"GEN8", "GEN7", "GENL"}, &length);
  // The length test comes first because it also covers the version byte at body[1]. Reading the
  // word at 100 needs a body of at least 104 bytes.
  if (body == nullptr || length < at + 4 || body[1] < first || body[1] > last) return false;
  bool bad = false;
  const char* text = GameFile_TextIn(image, imageSize, GameFile_U32(body + at), &bad);
  if (text == nullptr || bad) return false;
  std::snprintf(name, size, "%s", text);
  return name[0] != '\0';
}

}  // namespace

bool GameFile_PeekName(const uint8_t* image, uint32_t imageSize, char* name, uint32_t size) {
  return PeekHeaderText(image, imageSize, 4, 0, 255, name, size);
}

bool GameFile_PeekDisplayName(const uint8_t* image, uint32_t imageSize, char* name, uint32_t size) {
  return PeekHeaderText(image, imageSize, 100, 10, 14, name, size);
}

bool GameFile_PeekBytecode(const uint8_t* image, uint32_t imageSize) {
  uint32_t length = 0;
  return PeekChunk(image, imageSize, {"CODE"}, &length) != nullptr;
}

void GameFile_PeekWindow(const uint8_t* image, uint32_t imageSize, GameFileWindow* window) {
  *window = GameFileWindow{};
  uint32_t length = 0;
  // The header's window size, from version 8 on (a size of 0 keeps the default).
  if (const uint8_t* body = PeekChunk(image, imageSize, {"GEN8", "GEN7", "GENL"}, &length);
      body != nullptr && length >= 68 && body[1] >= 8) {
    const uint32_t width = GameFile_U32(body + 60);
    const uint32_t height = GameFile_U32(body + 64);
    // The two sizes are taken together: if either is 0, both defaults stay.
    if (width > 0 && height > 0) {
      window->width = width;
      window->height = height;
    }
  }
  // Full screen: flag bit 0 of the new layout (version 2), word 0 of the old.
  if (const uint8_t* body = PeekChunk(image, imageSize, {"OPTN"}, &length); body != nullptr && length >= 4) {
    // A negative first word marks the new layout, whose version and flags are the next two words,
    // hence the 12 bytes. In the old layout any value above 0 means full screen.
    if (GameFile_I32(body) < 0) {
      window->fullScreen = length >= 12 && GameFile_U32(body + 4) == 2 && (GameFile_U32(body + 8) & 1u) != 0;
    } else {
      window->fullScreen = GameFile_U32(body) != 0;
    }
  }
}
