// Replays the fuzzing corpus of sound files (fuzz/corpus/SoundDecode) under
// the sanitizers: each file goes through every loader a game's sounds and
// music go through and is played, or refused, without touching memory
// outside it, without keeping a block and, where the sanitizer can tell,
// without asking for memory out of proportion to the file (a small file
// that claims gigabytes in its headers).
#define TESS_CORPUS_REPLAY 1

#include <AL/al.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "CorpusReplay_fixture.h"
#include "../../fuzz/SoundDecode_fuzz.cpp"

#if defined(__SANITIZE_ADDRESS__)
#define SOUND_CORPUS_SEES_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOUND_CORPUS_SEES_ALLOCATIONS 1
#endif
#endif

#ifdef SOUND_CORPUS_SEES_ALLOCATIONS
// The sanitizer's allocation hooks (not in every compiler's headers).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

// The largest allocation of the process since the last reset.
std::atomic<size_t> g_Largest{0};

void OnMalloc(const volatile void*, size_t size) {
  size_t seen = g_Largest.load();
  while (size > seen && !g_Largest.compare_exchange_weak(seen, size)) {
  }
}
void OnFree(const volatile void*) {}

constexpr size_t kMostPerFile = size_t(32) << 20;

int ReplayMeasured(const uint8_t* data, size_t size) {
  g_Largest = 0;
  SoundDecode_FuzzOne(data, size);
#ifdef SOUND_CORPUS_SEES_ALLOCATIONS
  EXPECT_LT(g_Largest.load(), kMostPerFile);
#endif
  return 0;
}

}  // namespace

TEST(SoundCorpus, EverySoundFileLoadsAndPlaysOrIsRefusedWithinItsSize) {
#ifdef SOUND_CORPUS_SEES_ALLOCATIONS
  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
#endif
  SoundDecode_FuzzOne(nullptr, 0);
  const uint32_t blocks = MemoryManager::BlocksInUse();
  EXPECT_GE(corpus_replay::ForEachInput("SoundDecode", ReplayMeasured), 10);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  SoundDecode_End();
}
