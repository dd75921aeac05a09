/*
 * Indexes a chunked debug image in place: g_GameFile receives pointers into the image, not copies,
 * so the image must outlive their use. Loading has to come before the name lookup, which reads the
 * table found here.
 */
#include "Files/Debug/Debug_File.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/GameFile.h"

namespace {

constexpr uint32_t kChunkHeader = 8;

}  // namespace

int Debug_File_Load(uint8_t* image, uint32_t size) {
  GameFile_SetDebugImage(image, size);
  // The second word states the bytes after the header: an image of 100 bytes must state 92.
  if (image == nullptr || size < kChunkHeader || GameFile_U32(image + 4) != size - kChunkHeader) return 1;
  for (uint32_t at = kChunkHeader; at < size;) {
    // A chunk that does not fit the file leaves every table absent.
    if (size - at < kChunkHeader) {
      GameFile_ClearDebugTables();
      return 1;
    }
    const uint8_t* tag = image + at;
    const uint32_t length = GameFile_U32(image + at + 4);
    // Subtracting cannot wrap, as at least 8 bytes are known to remain, while adding length to at
    // could. With size 100 and at 8, a length up to 84 fits.
    if (length > size - at - kChunkHeader) {
      GameFile_ClearDebugTables();
      return 1;
    }
    uint8_t* body = image + at + kChunkHeader;
    // Advanced before the skips below, so an empty or unusable chunk still moves the loop on.
    at += kChunkHeader + length;
    DebugConsole->Output("Process Chunk: %.4s   %d\n", reinterpret_cast<const char*>(tag), static_cast<int>(length));
    if (length == 0) continue;
    GameFile_SetChunkStep(tag);
    uint32_t count = 0;
    if (!GameFile_TableCount(body, length, &count)) continue;
    if (std::memcmp(tag, "DBGI", 4) == 0) {
      // The table starts after the 4-byte count; a repeated tag replaces the earlier table.
      g_GameFile.pDebugDBGI = body + 4;
      g_GameFile.debugDBGICount = count;
    } else if (std::memcmp(tag, "SCPT", 4) == 0) {
      g_GameFile.pDebugSCPT = body + 4;
      g_GameFile.debugSCPTCount = count;
    } else if (std::memcmp(tag, "INST", 4) == 0) {
      g_GameFile.pDebugINST = body + 4;
      g_GameFile.debugINSTCount = count;
    } else if (std::memcmp(tag, "SRCF", 4) == 0) {
      g_GameFile.pDebugSRCF = body + 4;
      g_GameFile.debugSRCFCount = count;
    }
  }
  // The line tables and source texts are read by the code objects.
  return 1;
}

const char* Debug_InstanceName(uint32_t index) {
  uint32_t at = 0;
  // Gives the record's offset in the debug file; the word stored there locates the name's text.
  if (!GameFile_DebugRecord(g_GameFile.pDebugINST, g_GameFile.debugINSTCount, index, &at)) return nullptr;
  return GameFile_TextIn(g_GameFile.pDebugFile, g_GameFile.debugFileSize, GameFile_U32(g_GameFile.pDebugFile + at), nullptr);
}
