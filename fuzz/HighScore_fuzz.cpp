// Fuzz target: one input is the bytes of a "hiscore.dat" file, read into the
// high-score table, written back in the file's form and read again; the
// second reading must give the same table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Step/Run_HighScore.h"
#include "Memory/MemoryManager.h"

static int HighScore_FuzzOne(const uint8_t* data, size_t size) {
  HighScore_Clear();
  HighScore_LoadBytes(data, size);
  int32_t length = 0;
  uint8_t* encoded = HighScore_Encode(&length);
  HighScore_LoadBytes(encoded, size_t(length));
  int32_t again = 0;
  uint8_t* reencoded = HighScore_Encode(&again);
  if (again != length || std::memcmp(encoded, reencoded, size_t(length)) != 0) std::abort();
  MemoryManager::Free(encoded);
  MemoryManager::Free(reencoded);
  HighScore_Free();
  return 0;
}

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return HighScore_FuzzOne(data, size); }
#endif
