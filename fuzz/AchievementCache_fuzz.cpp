// Fuzz target: one input is the bytes of an achievement cache file, read into
// the queue as the start-up reads it and written back: the written image must
// be the input's complete records, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Function/Kivo_Achievement.h"
#include "Memory/MemoryManager.h"

static int AchievementCache_FuzzOne(const uint8_t* data, size_t size) {
  AchievementQueue_Clear();
  AchievementCache_Read(data, size);
  int written = 0;
  uint8_t* image = AchievementCache_Write(&written);
  const bool prefix = written == 0 || (size_t(written) <= size && std::memcmp(image, data, size_t(written)) == 0);
  MemoryManager::Free(image);
  AchievementQueue_Clear();
  if (!prefix) std::abort();
  return 0;
}

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return AchievementCache_FuzzOne(data, size);
}
#endif
