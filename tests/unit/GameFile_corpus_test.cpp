// Replays the fuzzing corpus of the game-file loader (fuzz/corpus/GameFile)
// through both loading passes under the sanitizers: every input either loads
// or fails with a message, and none reads or writes outside its data.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Main.h"
#include "GameFile_fixture.h"

using namespace gamefile_test;

namespace {

struct LoadExit {};

std::filesystem::path CorpusDir() {
  return std::filesystem::path(TESS_SOURCE_DIR) / "fuzz" / "corpus" / "GameFile";
}

class GameFileCorpusTest : public GameFileTest {
 protected:
  void SetUp() override {
    GameFileTest::SetUp();
    g_pRunnerExitHook = [](int) { throw LoadExit{}; };
  }
  void TearDown() override {
    g_pRunnerExitHook = nullptr;
    Option_Free();
    Room_Init();
    GameFileTest::TearDown();
  }
};

}  // namespace

TEST_F(GameFileCorpusTest, EveryInputLoadsOrFailsWithAMessage) {
  ASSERT_TRUE(std::filesystem::is_directory(CorpusDir())) << CorpusDir();
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CorpusDir())) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The host reads the game's name before any load.
    char name[64];
    if (GameFile_PeekName(bytes.data(), uint32_t(bytes.size()), name, sizeof name)) {
      EXPECT_LT(std::strlen(name), sizeof name);
    }
    if (GameFile_PeekDisplayName(bytes.data(), uint32_t(bytes.size()), name, sizeof name)) {
      EXPECT_LT(std::strlen(name), sizeof name);
    }
    GameFileWindow window;
    GameFile_PeekWindow(bytes.data(), uint32_t(bytes.size()), &window);
    GameFile_PeekBytecode(bytes.data(), uint32_t(bytes.size()));
    ConsoleText().clear();
    bool exited = false;
    int loaded = 0;
    try {
      loaded = LoadBoth(bytes);
    } catch (const LoadExit&) {
      exited = true;
    }
    if (!loaded && !exited) {
      const std::string& log = ConsoleText();
      EXPECT_TRUE(log.find("Bad game file: ") != std::string::npos || log.find("unknown Chunk ") != std::string::npos)
          << log;
    }
    GameFile_Free();
    inputs++;
  }
  EXPECT_GT(inputs, 0);
}
