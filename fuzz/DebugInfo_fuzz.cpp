// Fuzz target: one input is a debug-information file (game.kvdebug) of a game
// whose CODE chunk holds four small entries. The file is loaded as the
// start-up loads it; each code object then takes its text and line table
// from it, and every line table is looked up as the error report and the
// debugger look it up; the instance names are read as well, and the entry of
// a code text is looked up as a game written as code text does.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "Files/Base/GameFile.h"
#include "Files/Code/Code_LineTable.h"
#include "Files/Code/Code_Main.h"
#include "Files/Debug/Debug_File.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr uint32_t kDebugInfoEntries = 4;

// A CODE chunk at the start of a small file: the offset table, then each
// entry's name offset (0: none) and bytecode length (0: no instructions).
struct DebugInfoCodeFile {
  uint8_t bytes[4 + 4 * kDebugInfoEntries + 8 * kDebugInfoEntries] = {};
  DebugInfoCodeFile() {
    Put(0, kDebugInfoEntries);
    for (uint32_t i = 0; i < kDebugInfoEntries; i++) Put(4 + 4 * i, 4 + 4 * kDebugInfoEntries + 8 * i);
  }
  void Put(uint32_t at, uint32_t value) {
    for (int b = 0; b < 4; b++) bytes[at + b] = static_cast<uint8_t>(value >> (8 * b));
  }
};

void DebugInfo_Sink(int64_t value) {
  // Kept so that the reads are not optimised away.
  static volatile uint64_t s_Sink = 0;
  s_Sink = s_Sink + static_cast<uint64_t>(value);
}

}  // namespace

static int DebugInfo_FuzzOne(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  static DebugInfoCodeFile s_Code;
  Code_Load(s_Code.bytes, sizeof s_Code.bytes, s_Code.bytes, sizeof s_Code.bytes);
  // The loader takes the image over, as it does the one read from the package.
  auto* image = static_cast<uint8_t*>(
      MemoryManager::Alloc(static_cast<uint32_t>(size > 0 ? size : 1), __FILE__, __LINE__, MemoryFill::Uninitialised));
  if (size > 0) std::memcpy(image, data, size);
  Debug_File_Load(image, static_cast<uint32_t>(size));

  for (uint32_t i = 0; i <= kDebugInfoEntries + 1; i++) {
    if (const char* name = Debug_InstanceName(i)) DebugInfo_Sink(static_cast<int64_t>(std::strlen(name)));
  }
  for (int32_t i = -1; i <= static_cast<int32_t>(kDebugInfoEntries); i++) {
    CCode* const code = new CCode();
    code->InitFromIndex(i, 0);
    for (const int32_t position : {-1, 0, 4, 8, 64, 0x7FFFFFFF}) {
      const VMDebugEntry* const entry = VM_FindDebugEntry(code->m_pVMDebugInfo, position);
      char* sourceName = nullptr;
      DebugInfo_Sink(VM_GetSourceLine(entry, code->m_pSourceText, &sourceName));
      MemoryManager::Free(sourceName);
      DebugInfo_Sink(static_cast<int64_t>(std::strlen(VM_GetSourceLineText(entry, code->m_pSourceText))));
    }
    delete code;
  }
  // A game written as code text finds an entry's text by its code text (here
  // the empty texts of the small file) and names the entry's project file.
  uint8_t* const gameFile = g_GameFile.pImage;
  const uint32_t gameFileSize = g_GameFile.imageSize;
  g_GameFile.pImage = s_Code.bytes;
  g_GameFile.imageSize = sizeof s_Code.bytes;
  for (const char* text : {reinterpret_cast<const char*>(s_Code.bytes) + 4, ""}) {
    const char* const source = Debug_SourceTextOf(text);
    if (source == nullptr) continue;
    const char* path = nullptr;
    int32_t line = 0;
    if (Debug_SourceFile(source, 3, &path, &line)) DebugInfo_Sink(line + static_cast<int64_t>(std::strlen(path)));
    DebugInfo_Sink(static_cast<int64_t>(std::strlen(source)));
  }
  g_GameFile.pImage = gameFile;
  g_GameFile.imageSize = gameFileSize;
  GameFile_SetDebugImage(nullptr, 0);
  Code_Load(nullptr, 0, nullptr, 0);
  return 0;
}

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return DebugInfo_FuzzOne(data, size); }
#endif
