// Saved games: the whole running state written and read back, the queue of
// loads, and saved games that are damaged or cut short, which must change
// nothing. Games are written by the packer and loaded through the loader.
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusReplay_fixture.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Main.h"
#include "Files/IO/Input/IO_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Change.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Step/Run_Main.h"
#include "Files/Step/Run_SaveGame.h"
#include "Files/Base/GameFile.h"
#include "Files/Code/Variable_Main.h"
#include "GameFile_fixture.h"
#include "HostFolders_fixture.h"
#include "ValueStream_fixture.h"
#include "Values_fixture.h"
#include "../../fuzz/SaveGame_driver.h"

using namespace gamefile_test;
using values_fixture::Real;

namespace {

// Builds a small running world, saves it to bytes, changes the world and loads the bytes back,
// comparing text snapshots taken before and after. Loading has two steps: Run_ReadSavedGame checks
// the bytes and gives a RunSavedGame or null, and only Run_ApplySavedGame changes the world, which
// is why a refused game can leave everything as it was. StartWorld has to come before saving,
// changing or comparing. Variables are matched by name through two hooks the fixture installs.
// NameOf is one of them: it takes slot id - 100000 of the fixture's name list, with a placeholder
// for ids outside it.
const char* NameOf(int32_t id) {
  const std::vector<std::string>& names = UserVariables();
  const size_t slot = size_t(id - 100000);
  return id >= 100000 && slot < names.size() ? names[slot].c_str() : "<unknown variable>";
}

std::vector<uint8_t> Saved() {
  MemoryValueStream stream;
  Run_SaveGameState(&stream);
  return stream.bytes;
}

// Overwrites four bytes in place, a negative number as its bit pattern. The length stays the same,
// so the offsets of all later pieces still hold.
void PutS32(std::vector<uint8_t>& b, size_t at, int32_t v) { PutWord(b, at, uint32_t(v)); }

// Everything a load restores, as one text to compare.
std::string Snapshot() {
  // A part of the state not printed here is not covered by the comparisons, so anything new that a
  // load restores should be added. Missing captions print as a dash, because a null pointer must
  // not go into the stream.
  std::ostringstream s;
  s << "game " << g_GameFile.gameID << " room " << g_Game.currentRoom << " new " << g_Game.newRoom << " score " << g_Game.score << " lives "
    << g_Game.lives << " health " << g_Game.health << " captions " << (g_Game.pScoreCaption ? g_Game.pScoreCaption : "-") << "/"
    << (g_Game.pLivesCaption ? g_Game.pLivesCaption : "-") << "/" << (g_Game.pHealthCaption ? g_Game.pHealthCaption : "-") << " step "
    << g_Game.stepCount << " draw " << int(g_Game.drawEventsEnabled) << " slots " << g_Game.storedRoomCount << " last "
    << Room_GetLastInstanceID() << "/" << Room_GetLastTileID() << " globals "
    << (g_Globals.pList ? g_Globals.pList->m_Count : -1) << "\n";
  // Slots are printed in index order and empty ones skipped, so the current room in slot 0 comes
  // out before the stored one in slot 2.
  for (int32_t i = 0; i < g_Game.storedRoomCount; i++) {
    const CRoom* room = g_Game.ppStoredRooms[i];
    if (room == nullptr) continue;
    s << "room " << i << (room == g_RunState.pRoom ? " current" : "") << " caption "
      << (room->m_pCaption ? room->m_pCaption : "-") << " view " << room->m_pViews[0].xview << " tiles "
      << room->m_tileCount;
    for (int32_t t = 0; t < room->m_tileCount; t++) s << " " << room->m_pTiles[t].id << "@" << room->m_pTiles[t].x;
    s << "\n";
    // An inactive instance hangs in the second list only, and walking both also shows an instance
    // that a load put in the wrong one.
    for (const InstanceList* list : {&room->m_Active, &room->m_Deactivated}) {
      for (const CInstance* inst = list->m_pFirst; inst != nullptr; inst = inst->m_pNext) {
        // Stands in when the instance has no hp, so such an instance prints hp 0.
        RValue hp = Real(0);
        inst->m_pVariables->Get(FindVariable("hp"), ARRAY_INDEX_NO_INDEX, &hp);
        // The table flag tells whether looking up the id finds this very object, not merely one
        // with the same id. It is 0 for instances of a stored room.
        s << " inst " << inst->m_id << " obj " << inst->m_objectIndex << " at " << inst->m_x << "," << inst->m_y
          << " alarm " << inst->m_alarms[3] << " hp " << RValue_AsReal(&hp) << " off " << inst->m_deactivated
          << " table " << (Instance_FindById(inst->m_id) == inst) << " lists " << inst->m_inObjectLists << "\n";
        // Get may have put a value that owns memory into hp.
        RValue_Free(&hp);
      }
    }
  }
  return s.str();
}

// Adds to the game file fixture what a running game needs: instances, global variables and the two
// hooks between variable names and ids. TearDown undoes all of it, together with the rooms,
// buffers and queued load a test leaves behind.
class SaveGameTest : public GameFileTest {
 protected:
  void SetUp() override {
    GameFileTest::SetUp();
    Instance_Init();
    g_Code.bytecode = false;
    // Saving turns ids into names and loading turns names back into ids, so both hooks must be in
    // place before a test saves or loads.
    g_pVariableGetName = NameOf;
    g_pVariableFindExisting = FindVariable;
    Variable_InitGlobals();
  }
  void TearDown() override {
    Run_ClearQueuedLoad();
    // The run copies go first, then the array that holds them. Pointer and count are reset so that
    // nothing later walks freed slots.
    for (int32_t i = 0; i < g_Game.storedRoomCount; i++) Room_FreeRunCopy(g_Game.ppStoredRooms[i]);
    MemoryManager::Free(g_Game.ppStoredRooms);
    g_Game.ppStoredRooms = nullptr;
    g_Game.storedRoomCount = 0;
    // The current room was one of the copies just freed, so the pointer must not outlive them.
    Room_SetCurrent(nullptr);
    Room_ClearPendingLists();
    Instance_ClearPending(ePendingActivation);
    Buffer_DeleteAll();
    IO_End();
    Room_Init();
    Object_Free();
    Code_FreeTable();
    Instance_FreeAll();
    Run_FreeCaptions();
    Variable_Free();
    g_pVariableGetName = nullptr;
    g_pVariableFindExisting = nullptr;
    // The base fixture was set up first and is taken down last, after everything built on top of
    // it is gone.
    GameFileTest::TearDown();
  }

  // Two objects and two rooms; room 0 starts with two instances of object 0
  // and a tile, and is the current room in slot 0; room 1 is kept in slot 2
  // with one instance of object 1.
  void StartWorld() {
    // Packs a game file in memory and loads it, which gives the templates that the run copies
    // below are made from.
    PackGame game;
    game.header.gameId = 4242;
    game.header.lastInstanceId = 100010;
    game.objects.emplace_back().name = "thing";
    game.objects.emplace_back().name = "other";
    PackRoom& first = game.rooms.emplace_back();
    first.name = "rm_first";
    first.caption = "First";
    first.instances.push_back(PackRoomInstance{10, 20, 0, 100001});
    first.instances.push_back(PackRoomInstance{30, 40, 0, 100002});
    PackRoomTile tile;
    tile.x = 64;
    tile.id = 10000001;
    first.tiles.push_back(tile);
    PackRoom& second = game.rooms.emplace_back();
    second.name = "rm_second";
    second.instances.push_back(PackRoomInstance{5, 6, 1, 100003});
    ASSERT_EQ(LoadBoth(Pack_WriteGame(game)), 1) << ConsoleText();

    g_Game.storedRoomCount = 3;
    // Zeroed, so slot 1 stays null. The damaged saves rely on it as a slot that exists but holds
    // no room.
    g_Game.ppStoredRooms = static_cast<CRoom**>(MemoryManager::Alloc(3 * sizeof(CRoom*), __FILE__, __LINE__, MemoryFill::Zero));
    // Room 1 is put in slot 2 so that slot number and room number differ. It is made persistent
    // and left, and its instance then exists without being in the id table.
    g_Game.ppStoredRooms[2] = Room_MakeRunCopy(1);
    g_Game.ppStoredRooms[2]->m_persistent = true;
    Room_LeaveStoredCopy(g_Game.ppStoredRooms[2]);
    g_Game.ppStoredRooms[0] = Room_MakeRunCopy(0);
    g_Game.currentRoom = 0;
    Room_SetCurrent(g_Game.ppStoredRooms[0]);
    // The fraction is there to be lost: the save keeps whole pixels.
    g_RunState.pRoom->m_pViews[0].xview = 10.75f;

    g_Game.score = 42;
    g_Game.lives = 3;
    g_Game.health = 77.5;
    // The caption is a block of the memory manager, so the old one is freed before the pointer is
    // replaced.
    MemoryManager::Free(g_Game.pScoreCaption);
    g_Game.pScoreCaption = MemoryManager_StrDup("Points: ", __FILE__, __LINE__);
    g_Game.stepCount = 9;
    RValue coins = Real(7);
    Variable_SetGlobal(FindVariable("coins"), ARRAY_INDEX_NO_INDEX, &coins);
    // Numbers the instances so that each has its own values: the first gets hp 10 and alarm 50,
    // the second hp 20 and alarm 100.
    int32_t n = 0;
    for (CInstance* inst = g_RunState.pRoom->m_Active.m_pFirst; inst != nullptr; inst = inst->m_pNext) {
      RValue hp = Real(++n * 10);
      inst->m_pVariables->Set(FindVariable("hp"), ARRAY_INDEX_NO_INDEX, &hp);
      inst->m_alarms[3] = 50 * n;
    }
    // The second instance is deactivated.
    CInstance* const off = Instance_FindById(100002);
    // The flag alone does not move the instance; UpdateActiveLists takes it out of the active list
    // afterwards.
    off->m_deactivated = true;
    g_RunState.pRoom->UpdateActiveLists();
  }

  // Changes every part of the state a load restores.
  void ChangeWorld() {
    // Needs the world from StartWorld, whose instance 100001 and first tile it changes. Besides
    // altering values it adds a global and an instance that are not in the save, so a load has to
    // remove things as well as write them back.
    g_Game.score = 1;
    g_Game.lives = 0;
    g_Game.health = 5;
    g_Game.stepCount = 100;
    RValue other = Real(-1);
    Variable_SetGlobal(FindVariable("more"), ARRAY_INDEX_NO_INDEX, &other);
    CInstance* const first = Instance_FindById(100001);
    first->m_x += 100;
    first->m_pVariables->Set(FindVariable("hp"), ARRAY_INDEX_NO_INDEX, &other);
    first->m_alarms[3] = 2;
    g_RunState.pRoom->CreateInstance(1, 1, 2);
    g_RunState.pRoom->m_pTiles[0].x = 0;
  }
};

}  // namespace

// Saves, changes the world, loads, and expects the first snapshot again. The save starts with the
// version, 851, followed by the game id given in StartWorld.
TEST_F(SaveGameTest, LoadGivesBackTheSavedStateAndRemovesLaterInstances) {
  StartWorld();
  const std::string saved = Snapshot();
  const std::vector<uint8_t> bytes = Saved();
  EXPECT_EQ(WordAt(bytes, 0), 851u);
  EXPECT_EQ(WordAt(bytes, 4), 4242u);

  ChangeWorld();
  // Guards the test itself: if ChangeWorld changed nothing, the comparison after the load would
  // prove nothing.
  ASSERT_NE(Snapshot(), saved);
  RunSavedGame* const game = Run_ReadSavedGame(bytes.data(), uint32_t(bytes.size()));
  ASSERT_NE(game, nullptr) << ConsoleText();
  // The game is handed over here and not freed afterwards, unlike one that was only read.
  Run_ApplySavedGame(game);

  // The view's position is kept in whole pixels.
  std::string expected = saved;
  // The text replaced is exactly 10 characters long, and the first match is the current room in
  // slot 0.
  expected.replace(expected.find("view 10.75"), 10, "view 10");
  EXPECT_EQ(Snapshot(), expected);
  // Spells out one line of the snapshot, since two equal snapshots could both be wrong. This is
  // the second instance: alarm 50 * 2 = 100, hp 2 * 10 = 20, switched off and in no object list.
  EXPECT_NE(saved.find(" inst 100002 obj 0 at 30,40 alarm 100 hp 20 off 1 table 1 lists 0\n"), std::string::npos)
      << saved;
  EXPECT_NE(saved.find(" inst 100003 obj 1 at 5,6 alarm -1 hp 0 off 0 table 0 lists 0\n"), std::string::npos)
      << saved;
  // Set to -1 after the save. Starting from 0, the check holds whether the lookup finds no such
  // global or one that is 0 again.
  RValue more = Real(0);
  Variable_GetGlobal(FindVariable("more"), ARRAY_INDEX_NO_INDEX, &more);
  EXPECT_EQ(RValue_AsReal(&more), 0.0);
  // Only the current room's active instance is in its object's lists, and
  // the next instance id follows the saved last id.
  EXPECT_EQ(Object_FindById(0)->m_AllInstances.m_Count, 1);
  // The instance ChangeWorld made of object 1 is gone, and the saved one belongs to the stored
  // room.
  EXPECT_EQ(Object_FindById(1)->m_AllInstances.m_Count, 0);
  // The packed game's last instance id is 100010, so the next is one more.
  EXPECT_EQ(Instance_NewId(), 100011);
}

// Damages one word at a time, then cuts the save at many lengths, then sends a damaged save
// through the queue. After each kind of damage the world must still match the snapshot taken
// before.
TEST_F(SaveGameTest, DamagedOrShortSavedGamesChangeNothing) {
  StartWorld();
  const std::vector<uint8_t> good = Saved();
  // Where the pieces begin.
  MemoryValueStream header;
  // Writing the first pieces into a separate stream gives their lengths, and so the offsets of the
  // globals and the rooms. This has to happen before ChangeWorld, whose extra global would make
  // the globals longer than they are in the good save.
  Run_SaveHeader(&header);
  const size_t globalsAt = header.bytes.size();
  Variable_SaveGlobals(&header);
  const size_t roomsAt = header.bytes.size();
  ChangeWorld();
  const std::string before = Snapshot();
  size_t firstId = 0;
  // Starts after the three words that open the rooms: slot count, last instance id and last tile
  // id. It moves one byte at a time because strings of any length come before the instance, so its
  // id need not lie on a multiple of four.
  for (size_t at = roomsAt + 12; at + 4 <= good.size() && firstId == 0; at++) {
    if (WordAt(good, at) == 100001u) firstId = at;
  }
  ASSERT_NE(firstId, 0u);

  struct Damage {
    const char* what;
    size_t at;
    int32_t value;
  };
  // The header holds the version at 0, the game id at 4, the current room at 8 and the new room at
  // 12. The world has 3 slots, so room 3 is the first past the end, and slot 1 is empty. The last
  // 8 bytes are the virtual keys' own version and their count.
  const Damage damages[] = {
      {"another version", 0, 850},
      {"current room past the slots", 8, 3},
      {"current room negative", 8, -1},
      {"current room an empty slot", 8, 1},
      {"room change to no room", 12, 12345},
      {"global map count past the data", globalsAt, 0x7FFFFFFF},
      {"global map count negative", globalsAt, -2},
      {"slot count past the data", roomsAt, 0x7FFFFFFF},
      {"slot count negative", roomsAt, -1},
      {"last instance id negative", roomsAt + 4, -5},
      {"last tile id negative", roomsAt + 8, -5},
      {"an instance id that is no instance id", firstId, 5},
      {"virtual keys of another version", good.size() - 8, 852},
      {"virtual key count past the table", good.size() - 4, 129},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // A fresh copy for each case, so the refusal is due to this one word.
    std::vector<uint8_t> bytes = good;
    PutS32(bytes, d.at, d.value);
    RunSavedGame* const game = Run_ReadSavedGame(bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(game, nullptr);
    // Normally null here; if a damaged save is wrongly accepted, this keeps it from leaking as
    // well.
    Run_FreeSavedGame(game);
    EXPECT_EQ(Snapshot(), before);
  }

  // Every cut of the saved game, each an exactly sized copy; inside the
  // long run of global flags (one s32 each), one cut in a thousand.
  for (size_t size = 0; size < good.size(); size += (size > globalsAt + 16 && size + 16 < roomsAt) ? 1000 : 1) {
    // The copy ends at the cut, so a read that runs too far leaves the vector instead of quietly
    // finding the good bytes that followed. At size 0 the data pointer may be null.
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(size));
    RunSavedGame* const game = Run_ReadSavedGame(cut.data(), uint32_t(cut.size()));
    EXPECT_EQ(game, nullptr) << size;
    Run_FreeSavedGame(game);
  }
  EXPECT_EQ(Snapshot(), before);

  // Through the queue, from a buffer of game code read at its cursor: a
  // damaged one changes nothing, the sound one loads.
  const int32_t id = Buffer_Create(int32_t(good.size()) + 4, eBuffer_Fixed, 1);
  // The save is placed 4 bytes into the buffer, so a load that ignored the cursor and began at 0
  // would fail.
  IBuffer* const buffer = Buffer_Get(id);
  std::memcpy(buffer->m_pData + 4, good.data(), good.size());
  // Changes the low byte of the current room from 0 to 9, which is past the 3 slots.
  buffer->m_pData[4 + 8] = 9;  // the current room
  buffer->m_Cursor = 4;
  // A result of 1 means only that the load was queued. The bytes are judged in
  // Run_ProcessQueuedLoad, so the refusal shows up there as a warning.
  EXPECT_EQ(Run_LoadGameFromBuffer(id), 1);
  Run_ProcessQueuedLoad();
  EXPECT_EQ(Snapshot(), before);
  EXPECT_NE(ConsoleText().find("WARNING: Game load failed, buffer " + std::to_string(id) + " holds no whole saved game\n"),
            std::string::npos)
      << ConsoleText();
  // Puts room 0 back. The cursor is not set again, so this load also depends on the refused one
  // having left it at 4.
  buffer->m_pData[4 + 8] = 0;
  EXPECT_EQ(Run_LoadGameFromBuffer(id), 1);
  Run_ProcessQueuedLoad();
  EXPECT_NE(Snapshot(), before);
  EXPECT_EQ(g_Game.score, 42);
  EXPECT_NE(Buffer_Get(id), nullptr);  // the game's own buffer stays
}

// A saved game goes into a buffer of game code whole, from its position, or
// not at all; read at the buffer's end it loads nothing, and both say so.
TEST_F(SaveGameTest, SavedGameGoesIntoABufferOnlyWhole) {
  // First tries a buffer one byte too small in each of three types, then one that fits exactly.
  // The same buffer is then loaded from its end and from its true start.
  StartWorld();
  const std::vector<uint8_t> good = Saved();
  const int32_t size = int32_t(good.size());
  for (const int32_t type : {eBuffer_Fixed, eBuffer_Wrap, eBuffer_Fast}) {
    SCOPED_TRACE(type);
    // From position 4 this leaves size - 1 bytes, one too few. The wrapping type must refuse as
    // well and not carry on at its start.
    const int32_t id = Buffer_Create(size + 3, type, 1);
    IBuffer* const b = Buffer_Get(id);
    // Fills the buffer with a known byte, so the count below shows that not even part of the save
    // was written.
    std::memset(b->m_pData, 0xAB, size_t(size) + 3);
    b->m_Cursor = 4;
    ConsoleText().clear();
    // The result is 1 although nothing was saved; the failure is told by the warning and the
    // unmoved cursor.
    EXPECT_EQ(Run_SaveGameToBuffer(id), 1);
    EXPECT_EQ(b->m_Cursor, 4);
    EXPECT_EQ(std::count(b->m_pData, b->m_pData + size + 3, 0xAB), size + 3);
    EXPECT_EQ(ConsoleText(), "WARNING: game_save_buffer failed, buffer " + std::to_string(id) +
                                 " cannot hold the saved game of " + std::to_string(size) + " bytes at its position 4\n");
    Buffer_Delete(id);
  }
  const int32_t id = Buffer_Create(size + 4, eBuffer_Fixed, 1);
  IBuffer* const b = Buffer_Get(id);
  b->m_Cursor = 4;
  EXPECT_EQ(Run_SaveGameToBuffer(id), 1);
  // A successful save moves the cursor to its end, here the end of the buffer, so the load that
  // follows has no bytes left to read.
  EXPECT_EQ(b->m_Cursor, size + 4);
  EXPECT_EQ(std::memcmp(b->m_pData + 4, good.data(), good.size()), 0);

  ChangeWorld();
  const std::string changed = Snapshot();
  ConsoleText().clear();
  EXPECT_EQ(Run_LoadGameFromBuffer(id), 1);
  Run_ProcessQueuedLoad();
  EXPECT_EQ(Snapshot(), changed);
  EXPECT_EQ(ConsoleText(), "WARNING: Game load failed, buffer " + std::to_string(id) + " holds no whole saved game\n");
  // Back to where the save begins, and the same bytes now load.
  b->m_Cursor = 4;
  EXPECT_EQ(Run_LoadGameFromBuffer(id), 1);
  Run_ProcessQueuedLoad();
  EXPECT_EQ(g_Game.score, 42);
}

// Saves and loads through files, in temporary host folders that have to exist before the first
// save. It also checks that only one load can wait at a time.
TEST_F(SaveGameTest, GameLoadQueuesOneFileAndFreesARefusedOne) {
  HostFolders folders;
  folders.Make("/tmp/tess_savegame_XXXXXX");
  StartWorld();
  Run_SaveGame("slot.sav");
  // A name that climbs out of the save folder must not create a file there.
  Run_SaveGame("../outside.sav");
  const std::string file = ReadHostFile(folders.temp + "/local/slot.sav");
  ASSERT_EQ(file.size(), Saved().size());
  // The version 851 with its low byte first: 0x353 = 3 * 256 + 83.
  EXPECT_EQ(std::memcmp(file.data(), "\x53\x03\x00\x00", 4), 0);
  EXPECT_FALSE(std::filesystem::exists(folders.temp + "/outside.sav"));
  ChangeWorld();

  Run_LoadGame("none");
  EXPECT_NE(ConsoleText().find("WARNING: Game load failed, none not found\n"), std::string::npos) << ConsoleText();
  EXPECT_EQ(Run_LoadGameFromBuffer(55), 0);
  EXPECT_NE(ConsoleText().find("WARNING: No buffer available for 55\n"), std::string::npos);

  Run_LoadGame("slot.sav");
  // No buffer has been made yet in this test, so the one game_load creates gets id 0, and a second
  // would get 1.
  const int32_t first = 0;
  ASSERT_NE(Buffer_Get(first), nullptr);
  // A second load in the same step is refused and its buffer freed.
  Run_LoadGame("slot.sav");
  EXPECT_NE(ConsoleText().find("WARNING: Load game being ignored due to load game already queued\n"),
            std::string::npos);
  EXPECT_EQ(Buffer_Get(first + 1), nullptr);
  // The buffer exists, so this 0 comes from the load already waiting, not from a bad id.
  EXPECT_EQ(Run_LoadGameFromBuffer(first), 0);

  Run_ProcessQueuedLoad();
  EXPECT_EQ(g_Game.score, 42);
  EXPECT_EQ(Buffer_Get(first), nullptr);  // the buffer game_load made is gone
  // The x the room gave the instance; ChangeWorld had moved it on by 100.
  EXPECT_EQ(Instance_FindById(100001)->m_x, 10);
  folders.Remove();
}

TEST_F(SaveGameTest, SeedCorpusReplaysWithinBounds) {
  // The lower bound makes the test fail when the corpus is missing or not found, where a loop over
  // no inputs would pass.
  EXPECT_GE(corpus_replay::ForEachInput("SaveGame", SaveGameFuzz_Run), 4);
  // The whole seeds read whole, so the fuzzer starts from saved games that get
  // past every check.
  for (const char* name : {"one_room.sav", "game_save.sav"}) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadHostFile(std::string(TESS_SOURCE_DIR) + "/fuzz/corpus/SaveGame/" + name);
    RunSavedGame* const game =
        Run_ReadSavedGame(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
    // The seeds are only read and never applied, so the result is freed here.
    EXPECT_NE(game, nullptr);
    Run_FreeSavedGame(game);
  }
}
