// Replays the fuzzing corpus of the text walks and string builtins
// (fuzz/corpus/Text) under the sanitizers: every input is walked, searched,
// cut and rebuilt without a read or write outside its text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../../fuzz/Text_input.h"

TEST(TextCorpus, EveryInputIsWalkedAndRebuiltInsideItsText) {
  const std::filesystem::path dir = std::filesystem::path(TESS_SOURCE_DIR) / "fuzz" / "corpus" / "Text";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int inputs = 0;
  const uint32_t blocks = MemoryManager::BlocksInUse();
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text_fuzz::RunOne(bytes.data(), bytes.size());
    inputs++;
  }
  Code_Function_Free();
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  EXPECT_GE(inputs, 8);
}
