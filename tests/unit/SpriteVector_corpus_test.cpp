// Replays the fuzzing corpora of the vector sprite reader and the skeleton
// atlas and JSON readers under the sanitizers: each input is read, or
// refused, without touching memory outside it.
#define TESS_CORPUS_REPLAY 1

#include <gtest/gtest.h>

#include "CorpusReplay_fixture.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "../../fuzz/Skeleton_fuzz.cpp"
#include "../../fuzz/VectorFile_fuzz.cpp"

TEST(SpriteVectorCorpus, EveryVectorFileLoadsOrIsRefused) {
  EXPECT_GT(corpus_replay::ForEachInput("VectorFile", VectorFile_FuzzOne), 0);
  GR_Texture_Free_All();
}

TEST(SpriteVectorCorpus, EverySkeletonAndAtlasReadsOrIsRefused) {
  EXPECT_GT(corpus_replay::ForEachInput("Skeleton", Skeleton_FuzzOne), 0);
}
