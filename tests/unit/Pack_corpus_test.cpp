// Replays the fuzzing corpus of the packer's projects (fuzz/corpus/
// PackProject: project.json and its code files) under the sanitizers: each
// project is read, its code compiled and the game laid out, or it is refused
// with a message.
#define TESS_CORPUS_REPLAY 1

#include <gtest/gtest.h>

#include <filesystem>

#include "CorpusReplay_fixture.h"
#include "../../fuzz/PackProject_fuzz.cpp"

TEST(PackCorpus, EveryProjectPacksOrIsRefused) {
  EXPECT_GE(corpus_replay::ForEachInput("PackProject", PackProject_FuzzOne), 7);
  std::filesystem::remove_all(PackProject_FuzzRoot());
}
