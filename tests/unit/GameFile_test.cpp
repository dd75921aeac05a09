// The game data file: finding and reading it, both passes over its chunks,
// the header, the reference patching, TXTR and TPAG, the debug-information
// file, and damaged files.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <unistd.h>

#include "Files/Code/Code_Main.h"
#include "Files/Debug/Debug_File.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Base/IniFile.h"
#include "Files/Base/LoadSave.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Startup/Runner_Options.h"
#include "GameFile_fixture.h"
#include "port/os/OS.h"

using namespace gamefile_test;

namespace {

// Appends a chunk (so no offset in the file moves) and fixes the container
// length.
void AppendChunk(std::vector<uint8_t>& bytes, const char* tag, const std::vector<uint8_t>& body) {
  // Callers use this only to add at the end, because CODE, STRG, VARI and the other tables hold
  // absolute file offsets that an insertion would make wrong.
  bytes.insert(bytes.end(), tag, tag + 4);
  PushWord(bytes, static_cast<uint32_t>(body.size()));
  bytes.insert(bytes.end(), body.begin(), body.end());
  // The container length leaves out its own eight bytes of tag and length. The loader wants an
  // exact match, so without this step the damage under test would be hidden by a container error.
  PutWord(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
}

// The bytecode of code entry i, or null.
uint8_t* Entry(int32_t index) {
  // The result points into the loaded code, so it reads the operands as the patching left them. It
  // must not be used after GameFile_Free.
  const char* name = nullptr;
  uint8_t* code = nullptr;
  int32_t length = 0;
  return Code_GetEntry(index, &name, &code, &length) ? code : nullptr;
}

// Copies the order out so that it can be compared as a whole with an expected list, including its
// length.
std::vector<int32_t> RoomOrder() { return std::vector<int32_t>(g_RoomOrder.pRooms, g_RoomOrder.pRooms + g_RoomOrder.count); }

// What a failed load prints: the reason line naming the chunk or step, then
// "Failed to load the game". Gives the reason line.
std::string ReportedReason() {
  // Clearing first means the log holds only the report, but it also drops what the load printed. A
  // test that still needs that text must read it before calling this.
  ConsoleText().clear();
  LoadGameData_ReportFailure();
  const std::string log = ConsoleText();
  const size_t end = log.find('\n');
  // With no newline in the log, end is npos and end + 1 wraps to 0. The whole log is then
  // compared, and the check fails as it should.
  EXPECT_EQ(log.substr(end + 1), "Failed to load the game\n");
  return log.substr(0, end);
}

}  // namespace

// Checks the packer against the loader: each value set in SampleGame has to come back after both
// passes, whether it was stored in the header, the options, the string table or the code table.
TEST_F(GameFileTest, PackedGameLoadsWithItsHeaderAndTables) {
  ASSERT_EQ(LoadBoth(Pack_WriteGame(SampleGame())), 1) << ConsoleText();
  EXPECT_STREQ(g_GameFile.pName, "Sample");
  EXPECT_STREQ(g_GameFile.pConfigName, "Release");
  EXPECT_STREQ(g_GameFile.pProjectName, "SampleProject");
  EXPECT_STREQ(g_GameFile.pDisplayName, "Sample Game");
  EXPECT_EQ(g_GameFile.flags, 1);
  EXPECT_EQ(g_GameFile.bytecodeVersion, 14);
  EXPECT_EQ(g_GameFile.gameID, 4242u);
  EXPECT_EQ(g_GameFile.windowWidth, 1024u);
  EXPECT_EQ(g_GameFile.windowHeight, 768u);
  EXPECT_EQ(g_GameFile.graphicsFlags, 0x1012u);  // the keep-aspect flag by default
  EXPECT_TRUE(g_GameFile.storePlatform);
  EXPECT_EQ(g_GameFile.debuggerPort, 6600u);
  // This comes from the chunk tag GEN8, not from the version byte. The same file tagged GEN7 gives
  // 700.
  EXPECT_EQ(g_GameFile.gameVersion, 800);
  EXPECT_TRUE(g_GameFile.headerLoaded);
  EXPECT_EQ(Room_GetLastInstanceID(), 100123u);
  EXPECT_EQ(Room_GetLastTileID(), 10000456u);
  EXPECT_EQ(RoomOrder(), (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(g_GameOptions.constantCount, 3);
  EXPECT_EQ(g_GameOptions.versionMajor, 2);
  EXPECT_EQ(g_GameOptions.versionMinor, 15);

  // The project's own strings keep the indices they had in the project, so code may refer to them
  // by position. Names that the packer adds to the table must come after them.
  EXPECT_STREQ(GameFile_String(0), "hello");
  EXPECT_STREQ(GameFile_String(1), "world");
  EXPECT_EQ(GameFile_String(g_GameFile.stringCount), nullptr);
  EXPECT_TRUE(g_GameFile.codeChunkSeen);
  ASSERT_EQ(Code_EntryCount(), 2);
  const char* name = nullptr;
  uint8_t* code = nullptr;
  int32_t length = 0;
  ASSERT_EQ(Code_GetEntry(1, &name, &code, &length), 1);
  EXPECT_STREQ(name, "tql_Script_scr_b");
  // Two variable pushes and one call take eight bytes each and the popz four: 3 * 8 + 4 = 28.
  EXPECT_EQ(length, 28);
  EXPECT_EQ(Code_GetEntry(2, &name, &code, &length), 0);

  const std::string& log = ConsoleText();
  // The lengths follow from the sample. The version 14 header has its room order at 128, and a
  // count with three rooms adds 16 bytes, giving 144. FUNC holds two names of 12 bytes each,
  // giving 24.
  for (const char* line : {"Get Header Information\n", "InitTQLFunctions\n", "Code_Load()\n", "ID_STRG\n",
                           "VARI_Load()\n", "LoadGameData()\n", "initialise everything!\n",
                           "Process Chunk: GEN8   144\n", "Process Chunk: FUNC   24\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(GameFileTest, AGameWithoutCodeKeepsNoCodeTableOfTheGameBefore) {
  ASSERT_EQ(LoadBoth(Pack_WriteGame(SampleGame())), 1) << ConsoleText();
  ASSERT_EQ(Code_EntryCount(), 2);
  GameFile_Free();
  // The hand-written file has only GEN8, OPTN and STRG. No CODE chunk comes along to replace the
  // old table, so its two entries must already be dropped when this load is done.
  ASSERT_EQ(LoadBoth(HandGameBytes()), 1) << ConsoleText();
  EXPECT_EQ(Code_EntryCount(), 0);
  const char* name = nullptr;
  uint8_t* code = nullptr;
  int32_t length = 0;
  EXPECT_EQ(Code_GetEntry(0, &name, &code, &length), 0);
}

// The bytes were not made by the packer, so a mistake shared by packer and loader, which the
// packed test would let through, shows up here.
TEST_F(GameFileTest, HandWrittenGameReadsBackItsFields) {
  ASSERT_EQ(LoadBoth(HandGameBytes()), 1) << ConsoleText();
  EXPECT_STREQ(g_GameFile.pName, "G");
  EXPECT_STREQ(g_GameFile.pConfigName, "C");
  EXPECT_STREQ(g_GameFile.pProjectName, "P");
  // A version 8 header has no display name field, so the pointer stays null rather than pointing
  // to an empty text.
  EXPECT_EQ(g_GameFile.pDisplayName, nullptr);
  EXPECT_EQ(g_GameFile.flags, 1);
  EXPECT_EQ(g_GameFile.bytecodeVersion, 8);
  EXPECT_EQ(g_GameFile.gameID, 77u);
  EXPECT_EQ(g_GameFile.windowWidth, 640u);
  EXPECT_EQ(g_GameFile.windowHeight, 360u);
  EXPECT_EQ(g_GameFile.graphicsFlags, 0x12u);
  EXPECT_FALSE(g_GameFile.storePlatform);
  // The port is stored in version 14 headers only, so this is the default and not a value from the
  // file.
  EXPECT_EQ(g_GameFile.debuggerPort, 6502u);
  EXPECT_EQ(Room_GetLastInstanceID(), 100000u);
  EXPECT_EQ(Room_GetLastTileID(), 10000000u);
  EXPECT_EQ(RoomOrder(), (std::vector<int32_t>{2, 0}));
  EXPECT_TRUE(g_GameOptions.newAudio);
  EXPECT_TRUE(g_GameOptions.showCursor);
  EXPECT_EQ(g_GameOptions.windowColour, 0xFFFFFFu);
  ASSERT_EQ(g_GameFile.stringCount, 3u);
  EXPECT_STREQ(GameFile_String(0), "G");
  EXPECT_STREQ(GameFile_String(2), "P");
  EXPECT_FALSE(g_GameFile.codeChunkSeen);
}

// Before the load, each operand holds the distance to the next use of the same name. The loader
// follows that chain and replaces each distance with the resolved id in the low 29 bits, leaving
// the three flag bits of a variable operand alone. The chain of "score" starts in the first unit
// and ends in the second, so it must cross the entry between them.
TEST_F(GameFileTest, ReferenceChainsPatchTheOperandsTheyPointTo) {
  ASSERT_EQ(LoadBoth(Pack_WriteGame(SampleGame())), 1) << ConsoleText();
  uint8_t* a = Entry(0);
  uint8_t* b = Entry(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Names resolve in VARI order: score, x (builtin 0), lives.
  EXPECT_EQ(WordAt(a + 4), 0xA0000000u | 100000u);   // score
  // Call operands carry no flags, so the whole word is the builtin's index in the order
  // RegisterBuiltins added them: 0 here and 1 for instance_create.
  EXPECT_EQ(WordAt(a + 12), 0u);                     // show_debug_message
  EXPECT_EQ(WordAt(a + 24), 0xE0000000u | 100000u);  // score, all flag bits kept
  EXPECT_EQ(WordAt(a + 32), 0xA0000000u | 0u);       // x
  EXPECT_EQ(WordAt(a + 40), 0u);                     // show_debug_message
  // The second unit uses "lives" before "score", yet "score" has the lower id. Ids follow the
  // order in which names are looked up, and "x" takes none of them because it is a builtin.
  EXPECT_EQ(WordAt(b + 4), 0xA0000000u | 100001u);   // lives
  EXPECT_EQ(WordAt(b + 12), 0xA0000000u | 100000u);  // score
  EXPECT_EQ(WordAt(b + 20), 1u);                     // instance_create
  // Instruction words are untouched.
  EXPECT_EQ(WordAt(a + 0), VM_MakeWord(eVM_PUSH, eVMT_VARIABLE, 0, -1));
  // The argument count lies in the instruction word, so a patch written one word too early would
  // destroy it.
  EXPECT_EQ(WordAt(b + 16), VM_MakeWord(eVM_CALL, eVMT_INT, 0, 3));
}

TEST_F(GameFileTest, AnEntryWithNoOccurrencesResolvesItsNameAndPatchesNothing) {
  std::vector<uint8_t> bytes = Pack_WriteGame(SampleGame());
  const int64_t vari = FindChunk(bytes, "VARI");
  // FindChunk gives -1 for a missing chunk, which would turn the write below into one at a wrong
  // offset.
  ASSERT_GT(vari, 0);
  // VARI entries are 12 bytes: name, number of occurrences, first occurrence. The 8 skips the
  // chunk's tag and length, 2 * 12 skips "score" and "x", and 4 reaches the count.
  PutWord(bytes, vari + 8 + 2 * 12 + 4, 0);  // "lives": no occurrences
  ASSERT_EQ(LoadBoth(bytes), 1) << ConsoleText();
  uint8_t* b = Entry(1);
  ASSERT_NE(b, nullptr);
  // "lives" is used once, so its chain ends at once with a distance of 0, and the unpatched
  // operand shows nothing but its flags.
  EXPECT_EQ(WordAt(b + 4), 0xA0000000u);  // still the packed chain distance
  // The two names are "score" and "lives". A loader that skipped an entry with no occurrences
  // before the lookup would leave only one.
  EXPECT_EQ(UserVariables().size(), 2u);  // but "lives" was looked up
}

// Every case sets the same window width, port and display name, so a default in the result shows
// that this header version has no such field. Version 15 goes back to the offset of versions 8 and
// 9 and has neither port nor display name, so these fields cannot be handled as "from version N
// on".
TEST_F(GameFileTest, RoomOrderAndWindowFollowTheHeaderVersion) {
  struct Case {
    uint8_t version;
    uint32_t orderAt;
    uint32_t width;
    uint32_t port;
    bool displayName;
  };
  // Room order offsets by version; the window is read from version 8, the
  // debugger port at version 14, the display name from 10 to 14.
  const Case cases[] = {{7, 36, 800, 6502, false},   {8, 100, 640, 6502, false},  {9, 100, 640, 6502, false},
                        {10, 104, 640, 6502, true},  {11, 112, 640, 6502, true},  {12, 120, 640, 6502, true},
                        {13, 124, 640, 6502, true},  {14, 128, 640, 7000, true},  {15, 100, 640, 6502, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    PackGame game;
    game.header.version = c.version;
    game.header.windowWidth = 640;
    game.header.debuggerPort = 7000;
    game.header.displayName = "Shown";
    game.header.roomOrder = {3, 1, 2};
    const std::vector<uint8_t> bytes = Pack_WriteGame(game);
    const int64_t gen8 = FindChunk(bytes, "GEN8");
    ASSERT_EQ(gen8, 8);
    // GEN8 is the first chunk, at 8, so its body starts at 16. This looks at the packed bytes
    // before loading, which pins the offset itself and not just the agreement of packer and
    // loader.
    EXPECT_EQ(WordAt(bytes.data() + 16 + c.orderAt), 3u);
    ASSERT_EQ(LoadBoth(bytes), 1) << ConsoleText();
    EXPECT_EQ(RoomOrder(), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(g_GameFile.windowWidth, c.width);
    EXPECT_EQ(g_GameFile.debuggerPort, c.port);
    EXPECT_EQ(g_GameFile.pDisplayName != nullptr, c.displayName);
    // The fixture frees only once, after the last case, so each round has to release its own game
    // before the next one is loaded.
    GameFile_Free();
  }
}

// The host's look at the window a game asks for, before any load: the
// header's size from version 8 on and the full-screen switch of either options
// layout; defaults where the file holds nothing readable.
TEST_F(GameFileTest, PeekedWindowTakesTheHeaderSizeAndTheFullScreenSwitch) {
  struct Case {
    uint8_t version;
    int32_t layout;  // options layout: 1 old, 2 new, 3 new of a version that is not read
    bool fullScreen;
    GameFileWindow want;
  };
  // In the fourth case the switch is set but stands in an options version that is not read, so the
  // result is windowed. In the last, a version 7 header has no window size, so 800 x 480 is used
  // while the switch still counts.
  const Case cases[] = {{14, 2, true, {640, 360, true}},  {14, 1, true, {640, 360, true}},
                        {14, 2, false, {640, 360, false}}, {14, 3, true, {640, 360, false}},
                        {7, 2, true, {800, 480, true}}};
  for (const Case& c : cases) {
    // Joins both values in one number for the failure message: version 14 with layout 2 shows as
    // 142.
    SCOPED_TRACE(int(c.version) * 10 + c.layout);
    PackGame game;
    game.header.version = c.version;
    game.header.windowWidth = 640;
    game.header.windowHeight = 360;
    game.options.newLayout = c.layout != 1;
    game.options.layoutVersion = c.layout == 3 ? 3 : 2;
    game.options.fullScreen = c.fullScreen;
    const std::vector<uint8_t> bytes = Pack_WriteGame(game);
    GameFileWindow got;
    GameFile_PeekWindow(bytes.data(), uint32_t(bytes.size()), &got);
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
    EXPECT_EQ(got.fullScreen, c.want.fullScreen);
    // A file cut inside its header chunk gives the defaults.
    GameFile_PeekWindow(bytes.data(), 40, &got);
    // In the version 14 cases got still holds 640 from the call before. Reading 800 shows that a
    // failed look writes the defaults instead of leaving the struct as it was.
    EXPECT_EQ(got.width, 800u);
    EXPECT_FALSE(got.fullScreen);
  }
}

// The host's look at the title a game asks for: the display name of headers of
// versions 10 to 14, none for other versions or a name the file cuts short.
TEST_F(GameFileTest, PeekedDisplayNameComesFromHeadersThatHoldOne) {
  // An empty text stands for "no display name" and makes the expected result false. Versions 9 and
  // 15 lie just outside the range on either side.
  const std::pair<uint8_t, const char*> cases[] = {{14, "Sample Game"}, {10, "Sample Game"}, {9, ""}, {15, ""}};
  for (const auto& [version, want] : cases) {
    SCOPED_TRACE(int(version));
    PackGame game = SampleGame();
    game.header.version = version;
    const std::vector<uint8_t> bytes = Pack_WriteGame(game);
    // Starts with a text that no case expects, so the empty result of versions 9 and 15 must have
    // been written by the call.
    char name[64] = "x";
    EXPECT_EQ(GameFile_PeekDisplayName(bytes.data(), uint32_t(bytes.size()), name, sizeof name), *want != '\0');
    EXPECT_STREQ(name, want);
    // A hundred bytes end inside the header chunk, so even the versions that hold a display name
    // must give false.
    EXPECT_FALSE(GameFile_PeekDisplayName(bytes.data(), 100, name, sizeof name));
  }
}

TEST_F(GameFileTest, HeaderTaggedGen7LoadsAsVersion700) {
  std::vector<uint8_t> bytes = Pack_WriteGame(SampleGame());
  // Offset 8 is the tag of the first chunk. The version byte in the body stays at 14, so the room
  // order is still found by that byte and only gameVersion follows the tag.
  std::memcpy(bytes.data() + 8, "GEN7", 4);
  ASSERT_EQ(LoadBoth(bytes), 1) << ConsoleText();
  EXPECT_EQ(g_GameFile.gameVersion, 700);
  EXPECT_EQ(RoomOrder(), (std::vector<int32_t>{2, 0, 1}));
}

TEST_F(GameFileTest, UnknownChunkIsReportedSkippedAndFailsTheLoad) {
  std::vector<uint8_t> bytes = Pack_WriteGame(SampleGame());
  AppendChunk(bytes, "ABCD", {1, 2, 3, 4});
  // A chunk that the loader knows, placed after the unknown one to show that the walk does not
  // stop there.
  AppendChunk(bytes, "AGRP", {0, 0, 0, 0});
  UseImage(bytes);
  // The passes are run one by one here because LoadBoth would not tell which of them failed: the
  // header pass accepts the file and only the main pass refuses it.
  EXPECT_EQ(Header_Scan(g_GameFile.pImage, g_GameFile.imageSize), 1);
  EXPECT_EQ(LoadGameData(), 0);
  const char tag[4] = {'A', 'B', 'C', 'D'};
  char expected[64];
  // The message shows the tag as text and again as a signed little-endian word. For ABCD that is
  // 0x44434241, so the line reads "unknown Chunk ABCD:1145258561".
  std::snprintf(expected, sizeof expected, "unknown Chunk ABCD:%d\n", int32_t(WordAt(reinterpret_cast<const uint8_t*>(tag))));
  const size_t unknown = ConsoleText().find(expected);
  EXPECT_NE(unknown, std::string::npos) << ConsoleText();
  // The walk went on past it.
  EXPECT_NE(ConsoleText().find("Process Chunk: AGRP   4\n", unknown), std::string::npos);
  EXPECT_TRUE(g_GameFile.headerLoaded);
  EXPECT_EQ(g_GameOptions.constantCount, 3);
  // This must come last, since ReportedReason clears the console text that the checks above
  // search.
  EXPECT_EQ(ReportedReason(), "Loading stopped at chunk ABCD: no loader reads this chunk");
}

TEST_F(GameFileTest, EmptyChunksArePrintedAndSkipped) {
  std::vector<uint8_t> bytes = Pack_WriteGame(SampleGame());
  AppendChunk(bytes, "HELP", {});
  AppendChunk(bytes, "ZZZZ", {});  // unknown, but empty: skipped before the tag is looked at
  EXPECT_EQ(LoadBoth(bytes), 1) << ConsoleText();
  // The line is printed before the chunk is skipped, so the log shows empty chunks too.
  EXPECT_NE(ConsoleText().find("Process Chunk: HELP   0\n"), std::string::npos);
  EXPECT_NE(ConsoleText().find("Process Chunk: ZZZZ   0\n"), std::string::npos);
}

// Only the container's length is checked, not its tag. The same file with a length that is off by
// one is refused.
TEST_F(GameFileTest, AnyFourCharactersWithTheRightLengthAreWalkedAsAContainer) {
  std::vector<uint8_t> bytes = Pack_WriteGame(SampleGame());
  std::memcpy(bytes.data(), "WRAP", 4);
  EXPECT_EQ(LoadBoth(bytes), 1) << ConsoleText();
  EXPECT_TRUE(g_GameFile.headerLoaded);
}

TEST_F(GameFileTest, TexturesAreMadeAndTexturePageItemsTakeTheirIds) {
  // TPAG: three items whose texture fields say 1, 0 and 5 (no such entry);
  // TXTR: two entries.
  std::vector<uint8_t> bytes = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
  // Captures bytes by reference, so every word goes to the current end. The offsets below depend
  // on the exact order of these calls.
  auto word = [&](uint32_t v) { PushWord(bytes, v); };
  const uint32_t tpag = 8;
  // The table is a count and three offsets, 16 bytes after the eight of the chunk header, so the
  // items start at 32 in the file.
  const uint32_t items = tpag + 8 + 16;  // after the table
  bytes.insert(bytes.end(), {'T', 'P', 'A', 'G'});
  word(16 + 3 * 24);
  word(3);
  for (uint32_t i = 0; i < 3; i++) word(items + 24 * i);
  // The indices run against the order of the textures, so an item that took the id of its own
  // position instead of its field would be caught.
  for (const int16_t index : {1, 0, 5}) {
    // An item is 24 bytes with its texture index at 20. The filler covers the fields before it,
    // and the two zero bytes below complete the item.
    bytes.insert(bytes.end(), 20, 0xAB);
    bytes.push_back(static_cast<uint8_t>(index));
    bytes.push_back(static_cast<uint8_t>(index >> 8));
    bytes.insert(bytes.end(), 2, 0);
  }
  const uint32_t txtr = static_cast<uint32_t>(bytes.size());
  // TXTR starts at 104. Its header and a table of a count and two offsets bring the records to 104
  // + 8 + 12 = 124, and two records of eight bytes put the image at 140.
  const uint32_t records = txtr + 8 + 12;
  bytes.insert(bytes.end(), {'T', 'X', 'T', 'R'});
  word(12 + 16 + 16);
  word(2);
  word(records);
  word(records + 8);
  word(1);
  word(records + 16);
  word(0);
  word(records + 16);
  // Both entries share one image: a 2 x 2 raw header with no pixels after it.
  bytes.insert(bytes.end(), {'R', 'A', 'W', ' '});
  word(2);
  word(2);
  word(0);
  // Sets the length that was left at zero at the top, which could not be known before the last
  // chunk was written.
  PutWord(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));

  UseImage(bytes);
  // Calls the chunk walk directly, because this file has no header chunk for Header_Scan. TPAG
  // stands before TXTR, so the items must get ids of textures that come later in the file.
  ASSERT_EQ(Chunk_Dispatch(g_GameFile.pImage, g_GameFile.imageSize), 1) << ConsoleText();
  ASSERT_EQ(g_GameFile.textureCount, 2u);
  // The refused image still leaves its entry with a valid id. Ids therefore stay in step with the
  // entries, and items can refer to them.
  EXPECT_GE(g_GameFile.pTextureIDs[0], 0);
  EXPECT_EQ(g_GameFile.pTextureIDs[1], g_GameFile.pTextureIDs[0] + 1);
  // The image is bounded by the end of the file (16 bytes), not only by the
  // chunk (32 bytes from the image on): the header does not fit, twice.
  const std::string refused = "RAW image of 2 x 2 does not fit its 16 bytes\n";
  const std::string console = ConsoleText();
  const size_t first = console.find(refused);
  ASSERT_NE(first, std::string::npos) << console;
  EXPECT_NE(console.find(refused, first + 1), std::string::npos) << console;
  // Reads the item from the loaded image and not from bytes, since the ids are written over the
  // indices in place.
  auto field = [&](int item) {
    const uint8_t* p = g_GameFile.pImage + items + 24 * item + 20;
    return static_cast<int16_t>(p[0] | (p[1] << 8));
  };
  EXPECT_EQ(field(0), static_cast<int16_t>(g_GameFile.pTextureIDs[1]));
  EXPECT_EQ(field(1), static_cast<int16_t>(g_GameFile.pTextureIDs[0]));
  // There are only two textures, so index 5 has no id to take and the field keeps its value.
  EXPECT_EQ(field(2), 5);
  EXPECT_NE(g_GameFile.pTextureIDs[0], g_GameFile.pTextureIDs[1]);
  EXPECT_NE(ConsoleText().find("what!!!!\n"), std::string::npos);
  // The texture entries are released here because the fixture's TearDown makes no such call
  // itself.
  GR_Texture_Free_All();
}

namespace {

// A debug-information file: DBGI with one line table of two words, SCPT with
// one source text, INST with two instance names.
std::vector<uint8_t> DebugImage() {
  std::vector<uint8_t> d = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
  auto word = [&](uint32_t v) { PushWord(d, v); };
  d.insert(d.end(), {'D', 'B', 'G', 'I'});
  word(8 + 12);
  word(1);
  // DBGI starts at 8 and its body at 16, so the count is at 16, this offset at 20 and the record
  // at 24.
  word(24);          // the record right after the table
  word(2);
  word(0x11);
  word(0x22);
  d.insert(d.end(), {'S', 'C', 'P', 'T'});
  word(12);
  word(1);
  // The size here is where the offset word goes, so the record follows four bytes later, at 52.
  const size_t scptRecord = d.size() + 4;
  word(static_cast<uint32_t>(scptRecord));
  word(0);  // patched below: the text offset
  d.insert(d.end(), {'I', 'N', 'S', 'T'});
  // Remembers the place of the length word, after the tag. The length is later the final size less
  // this place and the word's own four bytes: 105 - 60 - 4 = 41.
  const size_t instLength = d.size();
  word(0);  // patched below: the texts lie inside the chunk too
  word(2);
  const size_t inst = d.size();
  word(0);
  word(0);
  word(0);
  word(0);
  const uint32_t texts = static_cast<uint32_t>(d.size());
  // The NULs are added as single characters because a literal with one inside would end there when
  // made into a string.
  const std::string strings = std::string("x = 1;") + '\0' + "inst_A" + '\0' + "inst_B" + '\0';
  d.insert(d.end(), strings.begin(), strings.end());
  PutWord(d, instLength, static_cast<uint32_t>(d.size() - instLength - 4));
  PutWord(d, scptRecord, texts);
  // There are two steps to a name: the table points to a record, and the record points to the
  // text. The records follow the table at inst + 8 and inst + 12.
  PutWord(d, inst, static_cast<uint32_t>(inst + 8));
  PutWord(d, inst + 4, static_cast<uint32_t>(inst + 12));
  // "x = 1;" and its NUL take seven bytes, so the first name is at 7 and the second, after seven
  // more, at 14.
  PutWord(d, inst + 8, texts + 7);
  PutWord(d, inst + 12, texts + 14);
  PutWord(d, 4, static_cast<uint32_t>(d.size() - 8));
  return d;
}

uint8_t* ManagedCopy(const std::vector<uint8_t>& bytes) {
  // The block has exactly the size of the file, with no spare bytes behind it. The tests pass it
  // to Debug_File_Load and neither use nor free it afterwards.
  auto* p = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(bytes.size()), __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

}  // namespace

TEST_F(GameFileTest, DebugInformationFileGivesItsTablesAndInstanceNames) {
  const std::vector<uint8_t> d = DebugImage();
  Debug_File_Load(ManagedCopy(d), static_cast<uint32_t>(d.size()));
  ASSERT_NE(g_GameFile.pDebugDBGI, nullptr);
  EXPECT_EQ(g_GameFile.debugDBGICount, 1u);
  EXPECT_EQ(WordAt(g_GameFile.pDebugDBGI), 24u);
  ASSERT_NE(g_GameFile.pDebugSCPT, nullptr);
  EXPECT_EQ(g_GameFile.debugSCPTCount, 1u);
  EXPECT_STREQ(Debug_InstanceName(0), "inst_A");
  EXPECT_STREQ(Debug_InstanceName(1), "inst_B");
  EXPECT_EQ(g_GameFile.debugINSTCount, 2u);
  // Two names give the indices 0 and 1. The count itself is already outside and gives null.
  EXPECT_EQ(Debug_InstanceName(2), nullptr);
  // The count, two offsets, two records and 21 bytes of text make 4 + 8 + 8 + 21 = 41.
  EXPECT_NE(ConsoleText().find("Process Chunk: INST   41\n"), std::string::npos);

  // A wrong container length: the file is ignored.
  std::vector<uint8_t> wrong = d;
  // The right value is the size less 8, so this one is eight too large.
  PutWord(wrong, 4, static_cast<uint32_t>(d.size()));
  Debug_File_Load(ManagedCopy(wrong), static_cast<uint32_t>(wrong.size()));
  // The tables of the first file must be gone as well. Refusing the new file while keeping the old
  // pointers would give names from a file that was replaced.
  EXPECT_EQ(g_GameFile.pDebugDBGI, nullptr);
  EXPECT_EQ(g_GameFile.pDebugINST, nullptr);
  EXPECT_EQ(Debug_InstanceName(0), nullptr);
}

// --- Damaged files -----------------------------------------------------------------

namespace {

struct Damage {
  // Shown when a case fails. In the table of game file damage the first four characters also
  // select the chunk that the failure report must name, so a new case there has to begin with its
  // tag.
  const char* what;
  std::function<void(std::vector<uint8_t>&)> apply;
};

// Offset of the body of the first chunk with the tag.
size_t Body(const std::vector<uint8_t>& bytes, const char* tag) {
  // Unlike ChunkBody in the fixture, this records a test failure when the chunk is missing. It
  // uses EXPECT because ASSERT works only in functions that return void.
  const int64_t at = FindChunk(bytes, tag);
  EXPECT_GE(at, 0) << tag;
  return static_cast<size_t>(at + 8);
}

}  // namespace

namespace {

// A unit of two actions from two project files, as the packer joins them.
PackGame TwoFileGame() {
  PackGame game;
  PackCodeUnit& unit = game.code.emplace_back();
  unit.name = "tql_Object_obj_a_Create_0";
  // The #line rows belong to no project file. They shift every position in the joined text, which
  // is why the spans below are found by searching and not by counting.
  unit.source = "\n\n#line tql_Object_obj_a_Create_0_1 1\na = 1;\nb = 2;\n\n#line tql_Object_obj_a_Create_0_2 1\nc = 3;\nd = 4;";
  unit.lines.assign(8, 0);
  // Each span holds the position where a file's text begins, its path and the line number at that
  // position. It reaches up to the start of the next span.
  unit.files = {{static_cast<uint32_t>(unit.source.find("a = 1")), "code/a.code", 1},
                {static_cast<uint32_t>(unit.source.find("c = 3")), "code/b.code", 1}};
  return game;
}

// The source text of code entry 0 as the loaded debug file holds it.
const char* EntryText() {
  uint32_t record = 0;
  if (!GameFile_DebugRecord(g_GameFile.pDebugSCPT, g_GameFile.debugSCPTCount, 0, &record)) return nullptr;
  // The record's first word is the file offset of the text. The pointer returned lies inside the
  // loaded debug file, as Debug_SourceFile needs: it knows a text by its address and not by its
  // content.
  return GameFile_TextIn(g_GameFile.pDebugFile, g_GameFile.debugFileSize, WordAt(g_GameFile.pDebugFile + record), nullptr);
}

}  // namespace

TEST_F(GameFileTest, DebugFileNamesTheProjectFileAndLineOfASourcePosition) {
  const PackGame game = TwoFileGame();
  const std::string& source = game.code[0].source;
  const std::vector<uint8_t> d = Pack_WriteDebugFile(game);
  Debug_File_Load(ManagedCopy(d), static_cast<uint32_t>(d.size()));
  const char* text = EntryText();
  ASSERT_NE(text, nullptr);
  // The positions below are searched in source but used on text, so the two must be equal
  // character by character.
  ASSERT_EQ(source, text);
  const struct {
    int32_t position;
    const char* path;
    int32_t line;
  } cases[] = {
      {int32_t(source.find("a = 1")), "code/a.code", 1},
      {int32_t(source.find("b = 2")), "code/a.code", 2},
      {int32_t(source.find("c = 3")), "code/b.code", 1},
      {int32_t(source.find("d = 4")) + 2, "code/b.code", 2},
      {100000, "code/b.code", 2},  // beyond the text: its last character
      {-1, "code/a.code", -1},     // no position: the file without a line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    const char* path = nullptr;
    int32_t line = 0;
    ASSERT_TRUE(Debug_SourceFile(text, c.position, &path, &line));
    EXPECT_STREQ(path, c.path);
    EXPECT_EQ(line, c.line);
  }
  // A text that is not the debug file's names nothing.
  const char* path = nullptr;
  int32_t line = 0;
  // source has the same characters but lies at another address, outside the debug file, so no name
  // is given.
  EXPECT_FALSE(Debug_SourceFile(source.c_str(), 0, &path, &line));
}

TEST_F(GameFileTest, DebugFileWithoutOrWithDamagedSourceFilesNamesNone) {
  const std::vector<uint8_t> good = Pack_WriteDebugFile(TwoFileGame());
  const size_t body = static_cast<size_t>(FindChunk(good, "SRCF") + 8);
  // SRCF begins with a count and a table of record offsets. The record has a span count and then
  // 12 bytes for each span: position, path, line. The paths are therefore at 8 and 20, and the
  // second line number is at 24.
  const uint32_t record = WordAt(good, body + 4);
  const Damage table[] = {
      // An older file: no SRCF (an unknown chunk is skipped).
      {"no SRCF", [body](auto& b) { std::memcpy(b.data() + body - 8, "XXXX", 4); }},
      {"SRCF count huge", [body](auto& b) { PutWord(b, body, 0x7FFFFFFFu); }},
      {"SRCF record outside", [body](auto& b) { PutWord(b, body + 4, 0xFFFFFFF0u); }},
      {"span count huge", [record](auto& b) { PutWord(b, record, 0x20000000u); }},
      {"span count zero", [record](auto& b) { PutWord(b, record, 0); }},
      {"path outside", [record](auto& b) { PutWord(b, record + 8, 0xFFFFFFF0u); PutWord(b, record + 20, 0xFFFFFFF0u); }},
  };
  for (const Damage& damage : table) {
    SCOPED_TRACE(damage.what);
    // Each case damages a fresh copy, so no damage carries over to the next.
    std::vector<uint8_t> d = good;
    damage.apply(d);
    Debug_File_Load(ManagedCopy(d), static_cast<uint32_t>(d.size()));
    // The line table and the text still load.
    EXPECT_NE(g_GameFile.pDebugDBGI, nullptr);
    const char* text = EntryText();
    ASSERT_NE(text, nullptr);
    const char* path = nullptr;
    int32_t line = 0;
    // Position 40 is inside "a = 1", which begins at 38. The undamaged file would name code/a.code
    // here, so false comes from the damage and not from the position.
    EXPECT_FALSE(Debug_SourceFile(text, 40, &path, &line));
  }
  // A line number at the top of the range does not overflow.
  std::vector<uint8_t> d = good;
  // This is the starting line of the second span. Position 1000 is taken as the last character,
  // one newline into that span, so adding 1 to 0xFFFFFFFF would wrap to 0 if the result were not
  // limited.
  PutWord(d, record + 24, 0xFFFFFFFFu);
  Debug_File_Load(ManagedCopy(d), static_cast<uint32_t>(d.size()));
  const char* path = nullptr;
  int32_t line = 0;
  ASSERT_TRUE(Debug_SourceFile(EntryText(), 1000, &path, &line));
  EXPECT_EQ(line, INT32_MAX);
}

TEST_F(GameFileTest, DamagedCountsAndOffsetsFailWithAClearMessage) {
  const std::vector<uint8_t> good = Pack_WriteGame(SampleGame());
  // The huge counts also test the size arithmetic: 0x40000000 rooms of four bytes come to 0 in 32
  // bits, so a check that multiplies first in that width would let them pass.
  const Damage table[] = {
      {"container length one short", [](auto& b) { PutWord(b, 4, WordAt(b.data() + 4) - 1); }},
      {"container length one long", [](auto& b) { PutWord(b, 4, WordAt(b.data() + 4) + 1); }},
      {"GEN8 room count huge", [](auto& b) { PutWord(b, Body(b, "GEN8") + 128, 0x40000000u); }},
      {"GEN8 name outside", [](auto& b) { PutWord(b, Body(b, "GEN8") + 4, 0xFFFFFF00u); }},
      {"GEN8 too short for version", [](auto& b) { b[Body(b, "GEN8") + 1] = 200; PutWord(b, Body(b, "GEN8") + 100, 0x7FFFFFFF); }},
      {"OPTN constant count huge", [](auto& b) { PutWord(b, Body(b, "OPTN") + 60, 0x20000000u); }},
      {"OPTN constant name outside", [](auto& b) { PutWord(b, Body(b, "OPTN") + 64, 0x7FFFFFF0u); }},
      {"CODE count huge", [](auto& b) { PutWord(b, Body(b, "CODE"), 0xFFFFFFFFu); }},
      {"CODE entry outside", [](auto& b) { PutWord(b, Body(b, "CODE") + 4, 0xFFFFFFF0u); }},
      {"CODE entry before its chunk", [](auto& b) { PutWord(b, Body(b, "CODE") + 4, 16); }},
      {"CODE length huge", [](auto& b) { PutWord(b, WordAt(b.data() + Body(b, "CODE") + 4) + 4, 0x7FFFFFFCu); }},
      {"CODE length not whole words", [](auto& b) { PutWord(b, WordAt(b.data() + Body(b, "CODE") + 4) + 4, 2); }},
      {"CODE operand past its entry",
       [](auto& b) {
         // The last word of the second unit (a popz) becomes push.d, whose
         // eight operand bytes are not there.
         const uint32_t entry = WordAt(b.data() + Body(b, "CODE") + 8);
         const uint32_t length = WordAt(b.data() + entry + 4);
         // The length is at entry + 4 and the code starts at entry + 8. For the second unit of 28
         // bytes, the last word is at entry + 8 + 28 - 4 = entry + 32.
         PutWord(b, entry + 8 + length - 4, VM_MakeWord(eVM_PUSH, eVMT_DOUBLE, 0, 0));
       }},
      {"STRG count huge", [](auto& b) { PutWord(b, Body(b, "STRG"), 0x10000000u); }},
      {"STRG record outside", [](auto& b) { PutWord(b, Body(b, "STRG") + 4, 0xFFFFFFFEu); }},
      {"STRG text unterminated",
       [](auto& b) {
         // The last record's text runs to the end of the file without a NUL.
         const size_t body = Body(b, "STRG");
         const uint32_t count = WordAt(b.data() + body);
         // The offsets start one word after the count, so the last of them is at body + 4 + 4 *
         // (count - 1), which is body + 4 * count.
         const uint32_t last = WordAt(b.data() + body + 4 * count);
         // Starts behind the record's length word and runs to the end of the file, not just of the
         // text, so that no zero byte further on can end the string.
         for (size_t i = last + 4; i < b.size(); i++) b[i] = 'z';
       }},
      {"VARI not whole entries", [](auto& b) { AppendChunk(b, "VARI", std::vector<uint8_t>(13, 0)); }},
      {"VARI count huge", [](auto& b) { PutWord(b, Body(b, "VARI") + 4, 0x7FFFFFFFu); }},
      {"VARI first occurrence outside", [](auto& b) { PutWord(b, Body(b, "VARI") + 8, 0xFFFFFFF0u); }},
      {"VARI occurrence outside CODE", [](auto& b) { PutWord(b, Body(b, "VARI") + 8, 8); }},
      {"VARI chain leaves CODE",
       [](auto& b) {
         // The first occurrence of "score" now jumps far back.
         const uint32_t first = WordAt(b.data() + Body(b, "VARI") + 8);
         // The low 29 bits hold the distance, so a backward jump is stored modulo 2^29. If first
         // were 1000, the bits would be 0x1FFFFC18, and the jump would lead back out of CODE
         // towards the start of the file.
         PutWord(b, first + 4, 0xA0000000u | (0x1FFFFFFFu & uint32_t(-int32_t(first))));
       }},
      {"VARI name outside", [](auto& b) { PutWord(b, Body(b, "VARI"), 0x80000000u); }},
      {"FUNC count huge", [](auto& b) { PutWord(b, Body(b, "FUNC") + 4, 0x01000000u); }},
      {"FUNC chain leaves CODE",
       [](auto& b) {
         const uint32_t first = WordAt(b.data() + Body(b, "FUNC") + 8);
         // A call operand has no flag bits to keep, so the whole word is overwritten, here with a
         // jump far beyond the end of the file.
         PutWord(b, first + 4, 0x7FFFFFF0u);
       }},
  };
  for (const Damage& d : table) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> bytes = good;
    d.apply(bytes);
    // Without this, the search below could find the message of an earlier case.
    ConsoleText().clear();
    EXPECT_EQ(LoadBoth(bytes), 0);
    const size_t bad = ConsoleText().find("Bad game file: ");
    EXPECT_NE(bad, std::string::npos) << ConsoleText();
    // The reason line names the damaged chunk (the first word of the case),
    // or the chunk table for the container, and repeats the reason.
    const std::string chunk = std::string(d.what).substr(0, 4);
    const std::string step = chunk == "cont" ? "the chunk table" : "chunk " + chunk;
    // "Bad game file: " is 15 characters long, so this takes the rest of that line. It has to be
    // copied before ReportedReason clears the console.
    const std::string why = ConsoleText().substr(bad + 15, ConsoleText().find('\n', bad) - bad - 15);
    EXPECT_EQ(ReportedReason(), "Loading stopped at " + step + ": " + why);
    GameFile_Free();
  }
}

// A failed load says why on the console.
bool Explained() {
  // Both messages count, because a wrong length can make the walk read a tag from the middle of
  // other data, and that is reported as an unknown chunk.
  const std::string& log = ConsoleText();
  const bool said = log.find("Bad game file: ") != std::string::npos || log.find("unknown Chunk ") != std::string::npos;
  if (!said) ADD_FAILURE() << log;
  return said;
}

TEST_F(GameFileTest, TruncatedAndMisframedCopiesNeverLoadPastTheirData) {
  const std::vector<uint8_t> good = Pack_WriteGame(SampleGame());
  std::vector<size_t> boundaries;
  // Steps over the eight bytes of tag and length plus the body, as the loader's own walk does, so
  // the list holds the start of each chunk.
  for (size_t at = 8; at < good.size(); at += 8 + WordAt(good.data() + at + 4)) boundaries.push_back(at);

  for (size_t cut = 0; cut < good.size(); cut++) {
    SCOPED_TRACE(cut);
    std::vector<uint8_t> bytes(good.begin(), good.begin() + cut);
    ConsoleText().clear();
    EXPECT_EQ(LoadBoth(bytes), 0);  // the container length no longer matches
    EXPECT_TRUE(Explained());
    // Searching backwards from position 0 can match only at the start, so this tests whether the
    // reason begins with the text.
    EXPECT_EQ(ReportedReason().rfind("Loading stopped at the chunk table: ", 0), 0u);
    GameFile_Free();
    // With the container length made to match, only the cut inside a chunk is
    // left: a cut at a chunk boundary is a whole (smaller) file.
    if (cut >= 8 && std::find(boundaries.begin(), boundaries.end(), cut) == boundaries.end()) {
      // Makes the container valid again so that the loader gets past the first check. A file cut
      // at 20 gets the length 12 and then fails in its GEN8 chunk, whose body no longer fits.
      PutWord(bytes, 4, static_cast<uint32_t>(cut - 8));
      ConsoleText().clear();
      EXPECT_EQ(LoadBoth(bytes), 0);
      EXPECT_TRUE(Explained());
      // The step is left open, because the failure may be found either in the chunk table or
      // inside the chunk that was cut.
      EXPECT_EQ(ReportedReason().rfind("Loading stopped at ", 0), 0u);
      GameFile_Free();
    }
  }

  // Every chunk length word off by one either way, or all ones.
  for (const size_t at : boundaries) {
    // One byte either way makes the walk read its next tag from a shifted place. Four keeps it on
    // whole words but passes over the next tag. The last value is only a mark for "all ones" and
    // is not added.
    for (const int64_t delta : {-1, 1, 4, 0x7FFFFFFF}) {
      SCOPED_TRACE(testing::Message() << "chunk at " << at << " delta " << delta);
      std::vector<uint8_t> bytes = good;
      const uint32_t length = WordAt(bytes.data() + at + 4);
      PutWord(bytes, at + 4, delta == 0x7FFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(length + delta));
      ConsoleText().clear();
      EXPECT_EQ(LoadBoth(bytes), 0);
      EXPECT_TRUE(Explained());
      GameFile_Free();
    }
  }
}

TEST_F(GameFileTest, AProjectFolderWithAssemblyPacksAndLoads) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folder. Anything left
  // under this name is removed first.
  const fs::path dir = fs::temp_directory_path() / ("h5_proj_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "scripts");
  std::ofstream(dir / "project.json") << R"({"name": "asm", "room_order": [0], "rooms": [{"name": "rm"}], "strings": ["first"],
    "code": [{"name": "tql_Script_scr_hi", "asm": "scripts/hi.asm"}]})";
  std::ofstream(dir / "scripts" / "hi.asm") << "push.v self.score\n"
                                               "push.s \"hi\"\n"
                                               "call.i show_debug_message 1\n"
                                               "popz.v\n"
                                               "push.e 5\n"
                                               "pop.v.i self.score\n";
  std::string error;
  ASSERT_TRUE(Pack_Run(dir.string(), (dir / "out").string(), error)) << error;
  std::ifstream in(dir / "out" / "game.win", std::ios::binary);
  // The extra parentheses around the first iterator are needed, as the line would otherwise
  // declare a function.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The game is already in memory, so the folder can go before the load, and no later failure
  // leaves it behind.
  fs::remove_all(dir);

  ASSERT_EQ(LoadBoth(bytes), 1) << ConsoleText();
  uint8_t* code = Entry(0);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(WordAt(code + 4), 0xA0000000u | 100000u);        // self.score
  // A push.s operand is an index into the string table. The assembler's "hi" was added to the
  // table while the project's "first" kept index 0.
  EXPECT_STREQ(GameFile_String(WordAt(code + 12)), "hi");    // push.s operand
  EXPECT_EQ(WordAt(code + 20), 0u);                          // show_debug_message
  // push.e holds its value in the instruction word and takes only four bytes, so the pop is at 32
  // and its operand at 36. The mask drops the flag bits and leaves the id.
  EXPECT_EQ(WordAt(code + 36) & 0x1FFFFFFFu, 100000u);       // pop.v.i self.score
  EXPECT_STREQ(GameFile_String(0), "first");
}

// --- Finding the file and exits ------------------------------------------------------

namespace {

class RunnerLoadGameTest : public GameFileTest {
 protected:
  void SetUp() override {
    GameFileTest::SetUp();
    // The name joins process and test. In a threadsafe death test the child process runs this
    // SetUp itself and gets a folder of its own.
    m_Root = std::filesystem::temp_directory_path() /
             ("h5_rlg_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_Root);
    std::filesystem::create_directories(m_Root / "inst");
    std::filesystem::create_directories(m_Root / "local");
    OS_SetInstalledFolder((m_Root / "inst").c_str());
    OS_SetLocalFolder((m_Root / "local").c_str());
    // Cleared so that a working directory found after RunnerLoadGame must have been set by it and
    // not by an earlier test.
    LoadSave_SetWorkingDirectory(nullptr);
    SetName("game.win");
  }
  void TearDown() override {
    // The folders are global settings, so they are reset before the directory behind them is
    // deleted. The base class comes last, in the reverse order of SetUp.
    OS_SetInstalledFolder(nullptr);
    OS_SetLocalFolder(nullptr);
    LoadSave_SetWorkingDirectory(nullptr);
    MemoryManager::Free(g_RunnerPaths.pGameFileName);
    g_RunnerPaths.pGameFileName = nullptr;
    Options_Free();
    std::filesystem::remove_all(m_Root);
    GameFileTest::TearDown();
  }
  static void SetName(const char* name) {
    MemoryManager::Free(g_RunnerPaths.pGameFileName);
    // The name has to be a memory-manager block, because SetName and TearDown release it with
    // MemoryManager::Free.
    g_RunnerPaths.pGameFileName = name != nullptr ? MemoryManager_StrDup(name, __FILE__, __LINE__) : nullptr;
  }
  void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static void ConsoleToStderr() {
    // Death tests match their pattern against what the child writes to stderr, while the fixture
    // keeps the console text in memory. Without this sink a message would never reach the pattern.
    Console_SetHostSink([](const char* text) { std::fputs(text, stderr); });
  }
  std::filesystem::path m_Root;
};

}  // namespace

TEST_F(RunnerLoadGameTest, ReadsTheGameFromThePackageFirstWithItsOptionsAndDebugFile) {
  PackGame inPackage = SampleGame();
  PackGame inLocal = SampleGame();
  // The two copies differ only in this name, which later shows which folder the game was read
  // from.
  inLocal.header.name = "LocalCopy";
  Write(m_Root / "inst" / "game.win", Pack_WriteGame(inPackage));
  Write(m_Root / "local" / "game.win", Pack_WriteGame(inLocal));
  const std::string ini = "[W]\nkey=found\n";
  Write(m_Root / "inst" / "options.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
  Write(m_Root / "inst" / "game.kvdebug", DebugImage());

  // This only reads the files and sets the image. The two passes over the chunks are run by the
  // test below.
  RunnerLoadGame();
  ASSERT_NE(g_GameFile.pImage, nullptr);
  EXPECT_EQ(Header_Scan(g_GameFile.pImage, g_GameFile.imageSize), 1);
  EXPECT_STREQ(g_GameFile.pName, "Sample");
  EXPECT_EQ(LoadGameData(), 1);
  EXPECT_STREQ(Debug_InstanceName(0), "inst_A");
  ASSERT_NE(g_pOptionsIni, nullptr);
  // The fallback differs from the stored value, so "found" can come only from options.ini.
  EXPECT_STREQ(g_pOptionsIni->ReadString("W", "key", "missing"), "found");
  EXPECT_NE(LoadSave_GetWorkingDirectory(), nullptr);
  const std::string& log = ConsoleText();
  EXPECT_NE(log.find("RunnerLoadGame: game.win\n"), std::string::npos) << log;
  EXPECT_NE(log.find("IFF wad found\n"), std::string::npos);
  EXPECT_NE(log.find("Checking if INIFile "), std::string::npos);
  EXPECT_EQ(log.find("!!!!No INI File"), std::string::npos);
  EXPECT_NE(std::string(g_RunnerPaths.pGameFileName).find("game.win"), std::string::npos);
}

TEST_F(RunnerLoadGameTest, ReadsFromTheLocalFolderWhenThePackageHasNoGame) {
  PackGame local = SampleGame();
  local.header.name = "LocalCopy";
  Write(m_Root / "local" / "game.win", Pack_WriteGame(local));
  RunnerLoadGame();
  ASSERT_NE(g_GameFile.pImage, nullptr);
  EXPECT_EQ(Header_Scan(g_GameFile.pImage, g_GameFile.imageSize), 1);
  EXPECT_STREQ(g_GameFile.pName, "LocalCopy");
  EXPECT_NE(ConsoleText().find("!!!!No INI File"), std::string::npos);
}

TEST_F(RunnerLoadGameTest, MissingGameEndsTheProcessWithCode1) {
  // In this style the child starts the test program anew and runs only this test, so it does not
  // inherit threads or locks in an unknown state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        RunnerLoadGame();
      },
      testing::ExitedWithCode(1), "Tessarine: Unable to find game!!: .*game.win");
}

TEST_F(RunnerLoadGameTest, NoGameNameEndsTheProcessWithoutAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SetName("");
  // "^$" demands that nothing at all was written. The sink is set first so that a message, if
  // there were one, would be seen and fail the match.
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        RunnerLoadGame();
      },
      testing::ExitedWithCode(1), "^$");
}

TEST_F(GameFileTest, UnresolvedNamesAreFatalLoadErrors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  PackGame game = SampleGame();
  // Appended after the unit's last instruction, so the rest of the sample stays valid and this
  // name is the only one that cannot be resolved.
  EmitCall(game.code[1], "no_such_function", 0);
  const std::vector<uint8_t> unknownFunction = Pack_WriteGame(game);
  EXPECT_EXIT(
      {
        Console_SetHostSink([](const char* text) { std::fputs(text, stderr); });
        LoadBoth(unknownFunction);
      },
      testing::ExitedWithCode(1), "Error on load\nUnable to find function no_such_function\n");

  // Starts from a new sample, so the unknown function of the first part is not in this file too.
  game = SampleGame();
  // "nowhere" is the one name for which the fixture's FindVariable answers -1. Other unknown names
  // would simply be given a new id.
  EmitPushVar(game.code[0], "nowhere");
  const std::vector<uint8_t> unknownVariable = Pack_WriteGame(game);
  EXPECT_EXIT(
      {
        Console_SetHostSink([](const char* text) { std::fputs(text, stderr); });
        UseImage(unknownVariable);
        Header_Scan(g_GameFile.pImage, g_GameFile.imageSize);  // VARI is patched in the header pass
      },
      testing::ExitedWithCode(1), "Error on load\nUnable to find variable nowhere\n");
}

TEST_F(GameFileTest, ExitsGoThroughTheHook) {
  // A static can be used in the lambda without a capture, which lets the lambda serve as a plain
  // function for the hook.
  static int s_Code = 0;
  struct Exited {};
  g_pRunnerExitHook = [](int code) {
    s_Code = code;
    // Code that asks for an exit does not expect to go on, so the hook must not return. The
    // exception leaves the loader and lands in the test.
    throw Exited{};
  };
  PackGame game = SampleGame();
  EmitCall(game.code[0], "no_such_function", 0);
  EXPECT_THROW(LoadBoth(Pack_WriteGame(game)), Exited);
  // The base fixture does not reset this hook, so it is cleared here. EXPECT_THROW does not end
  // the test when it fails, so this line is reached either way.
  g_pRunnerExitHook = nullptr;
  EXPECT_EQ(s_Code, 1);
}
