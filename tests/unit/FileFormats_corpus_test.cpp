// Replays the fuzzing corpora of the readers of outside input that the file
// builtins own (INI text, JSON text, secure-saved maps, zip archives) under
// the sanitizers: each input is read, or refused, without touching memory
// outside it.
#define TESS_CORPUS_REPLAY 1

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CorpusReplay_fixture.h"
#include "../../fuzz/Ini_fuzz.cpp"
#include "../../fuzz/Json_fuzz.cpp"
#include "../../fuzz/SecureMap_fuzz.cpp"
#include "../../fuzz/Zip_fuzz.cpp"

namespace {

int ReplayCorpus(const char* name, int (*fuzzOne)(const uint8_t*, size_t)) {
  const std::filesystem::path dir = std::filesystem::path(TESS_SOURCE_DIR) / "fuzz" / "corpus" / name;
  EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;
  return corpus_replay::ForEachInput(name, fuzzOne);
}

}  // namespace

TEST(FileFormatsCorpus, EveryIniTextParsesAndWritesBack) { EXPECT_GT(ReplayCorpus("Ini", Ini_FuzzOne), 0); }
TEST(FileFormatsCorpus, EveryJsonTextDecodesOrIsRefused) { EXPECT_GT(ReplayCorpus("Json", Json_FuzzOne), 0); }
TEST(FileFormatsCorpus, EverySecureMapFileLoadsOrIsRefused) {
  EXPECT_GT(ReplayCorpus("SecureMap", SecureMap_FuzzOne), 0);
}
TEST(FileFormatsCorpus, EveryArchiveExtractsOrIsRefused) {
  EXPECT_GT(ReplayCorpus("Zip", Zip_FuzzOne), 0);
  OS_SetLocalFolder(nullptr);
  OS_SetInstalledFolder(nullptr);
  std::filesystem::remove_all(Zip_FuzzRoot());
}
