// Replays a fuzz target's seed corpus (fuzz/corpus/NAME) in a test: run gets
// each input's bytes, under a trace naming its file. Returns how many inputs
// there were.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace corpus_replay {

template <typename Run>
int ForEachInput(const char* name, Run run) {
  const std::filesystem::path dir = std::filesystem::path(TESS_SOURCE_DIR) / "fuzz" / "corpus" / name;
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    run(bytes.data(), bytes.size());
    inputs++;
  }
  return inputs;
}

}  // namespace corpus_replay
