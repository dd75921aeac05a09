// Fuzz target: one input is one audio-group file ("audiogroup%d.dat") as a
// load reads it from the installed folder: checked as a whole, and when it is
// accepted its AUDO entries handed to four sounds of the group, whose bytes
// are then read to the end of each entry.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/GameFile.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Memory/MemoryManager.h"

static int AudioGroup_FuzzOne(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  auto* file = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(size > 0 ? size : 1), __FILE__,
                                                          __LINE__, MemoryFill::Uninitialised));
  if (size > 0) std::memcpy(file, data, size);
  if (AudioGroup_CheckFile(file, static_cast<uint32_t>(size))) {
    g_Audio.groupCount = 2;
    g_Audio.assets.SetLength(5);
    for (int32_t i = 0; i < 5; i++) {
      CAudioSound* const sound = new CAudioSound();
      sound->group = 1;
      sound->audioDataIndex = i - 1;  // -1 .. 3: one index outside every table
      g_Audio.assets.Set(i, sound);
    }
    Audio_WAVs(file + 16, GameFile_U32(file + 12), file, 1);
    uint32_t sum = 0;
    for (int32_t i = 0; i < 5; i++) {
      const CAudioSound* const sound = g_Audio.assets.Get(i);
      if (sound->pData == nullptr) continue;
      const uint32_t length = GameFile_U32(sound->pData);
      for (uint32_t b = 0; b < length; b++) sum += sound->pData[4 + b];
    }
    // The sum is kept so that the reads are not optimised away.
    static volatile uint32_t s_Sink = 0;
    s_Sink = s_Sink + sum;
    g_Audio.assets.Free();
    g_Audio.groupCount = 0;
  }
  MemoryManager::Free(file);
  return 0;
}

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return AudioGroup_FuzzOne(data, size); }
#endif
