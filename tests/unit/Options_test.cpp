// Game options: the OPTN chunk in both layouts, its flag bits, the game's
// constants and the defaults.
#include "Files/Option/Option_Main.h"
#include "GameFile_fixture.h"

using namespace gamefile_test;

namespace {

// The options and the window switch are globals shared by all tests, so both are put back before
// the base class cleans up. Option_Init leaves the audio choice as it is, so a test that depends
// on it has to set it.
class OptionsTest : public GameFileTest {
 protected:
  void TearDown() override {
    g_InAWindow = false;
    Option_Init();
    GameFileTest::TearDown();
  }
};

// Wraps the options in an otherwise default game. Version 14 is used unless a test asks for an
// older one, as the old layout's version test does.
PackGame GameWith(const PackOptions& options, uint8_t version = 14) {
  PackGame game;
  game.header.version = version;
  game.options = options;
  return game;
}

}  // namespace

// The fields are first set to the opposite of their defaults, so a reset that skipped one would be
// noticed. The audio choice is the exception and must survive the call.
TEST_F(OptionsTest, InitGivesTheDefaultsAndKeepsTheAudioSystem) {
  g_GameOptions.newAudio = true;
  g_GameOptions.fullScreen = true;
  g_GameOptions.showErrors = false;
  Option_Init();
  EXPECT_TRUE(g_GameOptions.newAudio);
  EXPECT_FALSE(g_GameOptions.fullScreen);
  EXPECT_TRUE(g_GameOptions.showCursor);
  EXPECT_TRUE(g_GameOptions.showErrors);
  EXPECT_EQ(g_GameOptions.windowColour, 0xFFFFFFu);
  EXPECT_EQ(g_GameOptions.constantCount, 0);
  EXPECT_EQ(g_GameOptions.pConstantNames, nullptr);
  EXPECT_TRUE(g_GameOptions.storedFlag[9]);
  EXPECT_TRUE(g_GameOptions.storedFlag[18]);
  EXPECT_FALSE(g_GameOptions.storedFlag[17]);
  EXPECT_EQ(g_GameOptions.stored16, 100);
  EXPECT_EQ(g_GameOptions.stored56, 255u);
}

// Each stored flag has the number of its bit in the flag word, so the extra bits 23 and 9 must
// turn on exactly those entries, while 10 stays off. The second game reverses the main settings to
// show that nothing from the first load remains.
TEST_F(OptionsTest, NewLayoutFlagBitsSelectTheSettings) {
  PackOptions o;
  o.fullScreen = false;
  o.newAudio = false;
  o.showCursor = true;
  o.abortOnAllErrors = true;
  o.uninitialisedAreErrors = true;
  o.windowColour = 0x123456;
  o.extraFlags = (1u << 23) | (1u << 9);
  ASSERT_EQ(LoadBoth(Pack_WriteGame(GameWith(o))), 1) << ConsoleText();
  EXPECT_FALSE(g_GameOptions.fullScreen);
  EXPECT_FALSE(g_GameOptions.newAudio);
  EXPECT_TRUE(g_GameOptions.showCursor);
  EXPECT_TRUE(g_GameOptions.abortOnAllErrors);
  EXPECT_TRUE(g_GameOptions.uninitialisedAreErrors);
  EXPECT_EQ(g_GameOptions.windowColour, 0x123456u);
  EXPECT_TRUE(g_GameOptions.storedFlag[23]);
  EXPECT_TRUE(g_GameOptions.storedFlag[9]);
  EXPECT_FALSE(g_GameOptions.storedFlag[10]);

  o = PackOptions{};
  o.fullScreen = true;
  o.newAudio = true;
  o.showCursor = false;
  ASSERT_EQ(LoadBoth(Pack_WriteGame(GameWith(o))), 1);
  EXPECT_TRUE(g_GameOptions.fullScreen);
  EXPECT_TRUE(g_GameOptions.newAudio);
  EXPECT_FALSE(g_GameOptions.showCursor);
  EXPECT_FALSE(g_GameOptions.abortOnAllErrors);
}

// The file asks for full screen both times, so a false result can only come from the window switch
// overriding it.
TEST_F(OptionsTest, InAWindowForcesFullScreenOffInBothLayouts) {
  g_InAWindow = true;
  for (const bool newLayout : {true, false}) {
    PackOptions o;
    o.newLayout = newLayout;
    o.fullScreen = true;
    ASSERT_EQ(LoadBoth(Pack_WriteGame(GameWith(o))), 1);
    EXPECT_FALSE(g_GameOptions.fullScreen) << newLayout;
  }
}

// All constants are kept as text; VersionMajor and VersionMinor are also turned into numbers, "15"
// into 15. Loading another game replaces the arrays and resets the numbers, so the major version
// is back to 0 when no constant sets it.
TEST_F(OptionsTest, ConstantsAreCopiedAndSetTheGameVersion) {
  PackOptions o;
  o.constants = {{"VersionMajor", "2"}, {"VersionMinor", "15"}, {"GREETING", "hi there"}};
  ASSERT_EQ(LoadBoth(Pack_WriteGame(GameWith(o))), 1);
  ASSERT_EQ(g_GameOptions.constantCount, 3);
  EXPECT_EQ(g_GameOptions.versionMajor, 2);
  EXPECT_EQ(g_GameOptions.versionMinor, 15);
  EXPECT_STREQ(g_GameOptions.pConstantNames[0], "VersionMajor");
  EXPECT_STREQ(g_GameOptions.pConstantValues[1], "15");
  EXPECT_STREQ(g_GameOptions.pConstantNames[2], "GREETING");
  EXPECT_STREQ(g_GameOptions.pConstantValues[2], "hi there");
  // The copies are the loader's own, not pointers into the image.
  EXPECT_TRUE(MemoryManager::IsAllocated(g_GameOptions.pConstantValues[2]));

  // A second game with fewer constants; a constant without a name stays empty.
  o.constants = {{"", "orphan"}};
  ASSERT_EQ(LoadBoth(Pack_WriteGame(GameWith(o))), 1);
  ASSERT_EQ(g_GameOptions.constantCount, 1);
  // An empty name is stored as a null pointer, not as an empty string, so code that walks the
  // names must check for null. The value is still kept.
  EXPECT_EQ(g_GameOptions.pConstantNames[0], nullptr);
  EXPECT_STREQ(g_GameOptions.pConstantValues[0], "orphan");
  EXPECT_EQ(g_GameOptions.versionMajor, 0);
}

// The load itself succeeds; only the contents of the chunk are ignored. The options in the file
// differ from the defaults, so reading any of them would show.
TEST_F(OptionsTest, AnUnknownNewLayoutVersionLeavesTheDefaults) {
  PackOptions o;
  o.layoutVersion = 3;
  o.fullScreen = true;
  o.showCursor = false;
  o.constants = {{"A", "1"}};
  ASSERT_EQ(LoadBoth(Pack_WriteGame(GameWith(o))), 1);
  EXPECT_FALSE(g_GameOptions.fullScreen);
  EXPECT_TRUE(g_GameOptions.showCursor);
  EXPECT_EQ(g_GameOptions.constantCount, 0);
}

// The same options are loaded with versions 4 and 8, on either side of the gate at 5. The word set
// to 1 is the same in both, yet flag 23 is on only for 8.
TEST_F(OptionsTest, OldLayoutWordsAndTheBytecodeVersionGate) {
  PackOptions o;
  o.newLayout = false;
  o.newAudio = true;
  o.showCursor = false;
  o.graphicsStartup = true;
  o.abortOnAllErrors = true;
  o.windowColour = 0xABCDEF;
  o.constants = {{"VersionMinor", "7"}};
  for (const uint8_t version : {4, 8}) {
    SCOPED_TRACE(int(version));
    PackGame game = GameWith(o, version);
    std::vector<uint8_t> bytes = Pack_WriteGame(game);
    // Word 136 of the body, and flag 24 set beforehand to see it cleared.
    const size_t optn = static_cast<size_t>(FindChunk(bytes, "OPTN"));
    // The chunk's name and length take the first 8 bytes, so the body starts at optn + 8. Words
    // are little-endian, and setting the lowest byte makes this one 1.
    bytes[optn + 8 + 136] = 1;
    Option_Init();
    // Has to come after Option_Init and before the chunk is read. The loading steps are therefore
    // called one by one, with the header scan ahead of the dispatch.
    g_GameOptions.storedFlag[24] = true;
    UseImage(bytes);
    ASSERT_EQ(Header_Scan(g_GameFile.pImage, g_GameFile.imageSize), 1);
    ASSERT_EQ(Chunk_Dispatch(g_GameFile.pImage, g_GameFile.imageSize), 1) << ConsoleText();
    EXPECT_TRUE(g_GameOptions.newAudio);
    EXPECT_FALSE(g_GameOptions.showCursor);
    EXPECT_TRUE(g_GameOptions.graphicsStartup);
    EXPECT_TRUE(g_GameOptions.abortOnAllErrors);
    EXPECT_FALSE(g_GameOptions.uninitialisedAreErrors);
    EXPECT_EQ(g_GameOptions.windowColour, 0xABCDEFu);
    EXPECT_EQ(g_GameOptions.versionMinor, 7);
    EXPECT_FALSE(g_GameOptions.storedFlag[24]);
    EXPECT_EQ(g_GameOptions.storedFlag[23], version >= 5);
  }
}

TEST_F(OptionsTest, ATooShortChunkIsADamagedFile) {
  PackGame game;
  std::vector<uint8_t> bytes = Pack_WriteGame(game);
  const size_t optn = static_cast<size_t>(FindChunk(bytes, "OPTN"));
  // The body ends after 40 bytes; the rest becomes an empty HELP chunk, so
  // every offset in the file stays where it was.
  const uint32_t length = WordAt(bytes.data() + optn + 4);
  PutWord(bytes, optn + 4, 40);
  std::memcpy(bytes.data() + optn + 8 + 40, "HELP", 4);
  // The new header takes 8 bytes of the old body, so the rest is 48 less than the old length. A
  // body of 200 bytes, for example, becomes 40, a header of 8 and 152, which leaves the next chunk
  // where it was.
  PutWord(bytes, optn + 8 + 44, length - 40 - 8);
  EXPECT_EQ(LoadBoth(bytes), 0);
  EXPECT_NE(ConsoleText().find("Bad game file: OPTN chunk too short"), std::string::npos) << ConsoleText();
}
