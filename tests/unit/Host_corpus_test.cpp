// Replays the fuzzing corpus of the host's script files (fuzz/corpus/
// HostScripts: touches, keys, pads, answers and input playback) under the
// sanitizers: each is read or refused, and a playback plays to its end.
#define TESS_CORPUS_REPLAY 1

#include <gtest/gtest.h>

#include "CorpusReplay_fixture.h"
#include "../../fuzz/HostScripts_fuzz.cpp"
#include "Memory/MemoryManager.h"

TEST(HostCorpus, EveryScriptIsReadOrRefusedAndEveryPlaybackPlays) {
  const uint32_t blocks = MemoryManager::BlocksInUse();
  EXPECT_GE(corpus_replay::ForEachInput("HostScripts", HostScripts_FuzzOne), 10);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}
