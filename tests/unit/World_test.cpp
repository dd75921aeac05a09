// The game world: the object table and its OBJT records, event lookup through
// parents, the per-event lists, rooms and their ROOM records, the room order,
// instances and their lists, timelines and their moments, and the instance
// builtins. Games are written by the packer and loaded through the loader.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Function/Function_Room.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Change.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Step/Run_Main.h"
#include "Files/Startup/Runner_Main.h"
#include "Files/Variable/Variable_Register.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Files/Code/Variable_Main.h"
#include "GameFile_fixture.h"
#include "Pack_Game.h"
#include "Values_fixture.h"

using namespace gamefile_test;

namespace {

// Fixture that loads packed games through LoadBoth of its base class and gives back the global
// world state after each test. The order in TearDown matters: the running room goes first, then
// the pending lists, then the tables of timelines, objects and code, then the instances, and the
// base class last.
class WorldTest : public GameFileTest {
 protected:
  void SetUp() override {
    GameFileTest::SetUp();
    Instance_Init();
    g_Code.bytecode = false;  // set by the loader when a game has CODE
  }
  void TearDown() override {
    // The current room is cleared before the run copy is deleted, so the global never points at
    // freed memory. A test that never entered a room has a null m_pRoom here, and deleting null
    // does nothing.
    Room_SetCurrent(nullptr);
    delete m_pRoom;
    m_pRoom = nullptr;
    Room_ClearPendingLists();
    Instance_ClearPending(ePendingActivation);
    Room_Init();
    TimeLine_Free();
    Object_Free();
    Code_FreeTable();
    Instance_FreeAll();
    GameFileTest::TearDown();
  }

  // A code unit that does nothing; its CODE index.
  static int32_t Unit(PackGame& game) {
    // The unit holds a lone exit instruction. Its name carries the size of the code list before
    // the push, so the first unit is tql_nothing_0 and has index 0, the second tql_nothing_1 and
    // index 1. A failed assembly is reported but does not stop the test.
    PackCodeUnit unit;
    std::string error;
    EXPECT_TRUE(PackAsm_Assemble("nothing", "exit.i", unit, error)) << error;
    unit.name = "tql_nothing_" + std::to_string(game.code.size());
    game.code.push_back(unit);
    return static_cast<int32_t>(game.code.size() - 1);
  }

  // An object's index is its place in game.objects, and a parent is such an index, so it may name
  // an object that is added later. The tests use the returned reference before they add the next
  // object and go through game.objects[i] afterwards.
  static PackObject& AddObject(PackGame& game, const std::string& name, int32_t parent = -1) {
    PackObject& obj = game.objects.emplace_back();
    obj.name = name;
    obj.parent = parent;
    return obj;
  }

  // Each event gets a code unit of its own. Making the unit grows game.code and not game.objects,
  // so a reference fresh from AddObject can be passed straight in.
  static void AddEvent(PackGame& game, PackObject& obj, int32_t kind, int32_t subtype) {
    const int32_t unit = Unit(game);
    obj.events.push_back(PackEvent{kind, subtype, unit});
  }

  // A run copy of room 0 made the current room.
  CRoom* EnterRoom(int32_t index = 0) {
    // The earlier value of m_pRoom is overwritten without being deleted. A test that enters a room
    // more than once must first take the old copy out of the current room, delete it and set
    // m_pRoom to null, as RoomRecordFields does in its loop.
    m_pRoom = Room_MakeRunCopy(index);
    Room_SetCurrent(m_pRoom);
    return m_pRoom;
  }

  // Run copy owned by the fixture. Whoever deletes it early must null it, or TearDown deletes it a
  // second time.
  CRoom* m_pRoom = nullptr;
};

// Copies the objects listed for one event into a vector, so that a whole list can be compared at
// once. The lists come from Object_Lists_Build, which the tests call before this.
std::vector<int32_t> EventList(int32_t kind, int32_t subtype) {
  int32_t count = 0;
  const int32_t* list = Object_EventList(kind, subtype, &count);
  return std::vector<int32_t>(list, list + count);
}

// Collects the ids in list order by following m_pNext, so a comparison checks the order as well as
// the members. It serves for the deactivated list too.
std::vector<int32_t> ActiveIds(const InstanceList& list) {
  std::vector<int32_t> ids;
  for (const CInstance* inst = list.m_pFirst; inst != nullptr; inst = inst->m_pNext) ids.push_back(inst->m_id);
  return ids;
}

using values_fixture::Real;

}  // namespace

// --- Objects ---------------------------------------------------------------------------------

TEST_F(WorldTest, ObjectTableKeepsEmptySlotsAndObjectAddGoesPastThem) {
  // Objects 1 and 3 are written as absent but keep their slots, so o4 is still found at index 4
  // and the count is 5. Object_Add does not fill the holes: it takes index 5 and builds the name
  // from it.
  PackGame game;
  for (int i = 0; i < 5; i++) AddObject(game, "o" + std::to_string(i));
  game.objects[1].present = false;
  game.objects[3].present = false;
  ASSERT_EQ(LoadBoth(Pack_WriteGame(game)), 1) << ConsoleText();
  EXPECT_EQ(g_Objects.count, 5);
  for (int32_t i = 0; i < 5; i++) EXPECT_EQ(Object_Exists(i), (i == 1 || i == 3) ? 0 : 1) << i;
  EXPECT_STREQ(Object_Name(3), "<undefined>");
  EXPECT_EQ(Object_Find("o4"), 4);
  EXPECT_EQ(Object_Find("o3"), -1);
  EXPECT_EQ(Object_Add(), 5);
  EXPECT_STREQ(Object_Name(5), "__newobject5");
  EXPECT_EQ(g_Objects.count, 6);
}

TEST_F(WorldTest, ObjectRecordFieldsByVersion) {
  // In the sprite column, -1 has bits 28 to 30 set and stays -1, while 0x80000003 has them clear
  // and loads as 3. Version 8 ends with friction 0.2 and awake set although its record has no
  // words for them; version 5 ends with 0 and false.
  struct Case {
    uint8_t version;
    int32_t sprite;
    int32_t expectedSprite;
    float friction;
    bool awake;
  };
  // The top bit of a sprite index counts only with bits 28 to 30; version 8
  // records carry no friction, awake or kinematic words.
  const Case cases[] = {{14, -1, -1, 0.2f, true}, {14, int32_t(0x80000003u), 3, 0.2f, true},
                        {8, 7, 7, 0.2f, true},    {5, 2, 2, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    PackGame game;
    game.header.version = c.version;
    PackObject& obj = AddObject(game, "obj");
    obj.sprite = c.sprite;
    obj.depth = -5;
    obj.solid = true;
    obj.visible = false;
    obj.persistent = true;
    obj.mask = 4;
    ASSERT_EQ(LoadBoth(Pack_WriteGame(game)), 1) << ConsoleText();
    const CObject* loaded = Object_FindById(0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_spriteIndex, c.expectedSprite);
    EXPECT_EQ(loaded->m_depth, -5);
    // The whole flag word is compared, so the test also fails if a flag is set for the object's
    // visible = false.
    EXPECT_EQ(loaded->m_flags, kObjectSolid | kObjectPersistent);
    EXPECT_EQ(loaded->m_maskIndex, 4);
    EXPECT_FLOAT_EQ(loaded->m_friction, c.friction);
    EXPECT_EQ(loaded->m_awake, c.awake);
    EXPECT_FALSE(loaded->m_kinematic);
    // The game is freed inside the loop because the next turn loads another one into the same
    // global tables.
    GameFile_Free();
  }
}

TEST_F(WorldTest, EventsAreFoundThroughParentsAndListed) {
  PackGame game;
  // Events here are given as kind and subtype. For kind 4, the collision, the subtype is the index
  // of the other object. Parents may point forward: object 3 names 7 as its parent before 7 has
  // been added.
  AddEvent(game, AddObject(game, "base"), 3, 0);   // 0: a step event
  AddObject(game, "child", 0);                       // 1: inherits it
  AddEvent(game, AddObject(game, "a"), 4, 7);      // 2: collides with 7
  AddObject(game, "c", 7);                           // 3: a child of 7
  AddObject(game, "lone");                           // 4
  AddEvent(game, AddObject(game, "pa"), 4, 3);     // 5: collides with 3 itself
  AddObject(game, "d", 5);                           // 6: collides with 7 and, by its parent, with 3
  AddEvent(game, AddObject(game, "b"), 4, 2);      // 7: collides with 2
  // With this event object 6 has two candidates against object 3: its own event against 7, which
  // is the parent of 3, and the one inherited from 5 against 3 itself. The lookup further down
  // must choose the second.
  AddEvent(game, game.objects[6], 4, 7);
  ASSERT_EQ(LoadBoth(Pack_WriteGame(game)), 1) << ConsoleText();
  Object_Lists_Build();

  // Object 1 has no event of its own and is listed through its parent 0. The lookup that follows
  // reports 0 as the object in which the event was found.
  EXPECT_EQ(EventList(3, 0), (std::vector<int32_t>{0, 1}));
  int32_t found = -1;
  EXPECT_NE(Event_Find(1, 3, 0, &found), nullptr);
  EXPECT_EQ(found, 0);
  // A collision with a parent of the other object fires too...
  EXPECT_NE(Event_Find(2, 4, 3, &found), nullptr);
  EXPECT_EQ(found, 2);
  // ...but an event with the other object itself up the own chain wins.
  const CEvent* own = Event_Find(6, 4, 3, &found);
  EXPECT_EQ(found, 5);
  EXPECT_EQ(own, Object_FindById(5)->GetEvent(4, 3));
  EXPECT_EQ(Event_Find(4, 3, 0, nullptr), nullptr);
  EXPECT_TRUE(Object_FindById(1)->HasEvent(3, 0));
  EXPECT_FALSE(Object_FindById(2)->HasEvent(4, 3));  // the collision rule is not HasEvent's

  // Each unordered pair once, in the orientation first found.
  int32_t pairCount = 0;
  const ObjectCollisionPair* pairs = Object_CollisionPairs(&pairCount);
  std::vector<std::pair<int32_t, int32_t>> got;
  for (int32_t i = 0; i < pairCount; i++) got.emplace_back(pairs[i].first, pairs[i].second);
  // Traced: 2 names 7, which gives (2, 7) and, through the child 3, (2, 3). 5 names 3. 6 inherits
  // that and names 7 itself. 7 names 2 and 3 inherits this, but (7, 2) and (3, 2) are the first
  // two pairs turned round and are not added again.
  EXPECT_EQ(got, (std::vector<std::pair<int32_t, int32_t>>{{2, 3}, {2, 7}, {5, 3}, {6, 3}, {6, 7}}));
  Object_Lists_Free();
}

TEST_F(WorldTest, ParentLoopIsReportedAndWalksAlwaysEnd) {
  PackGame game;
  // The parents run 0 to 1 to 2 and back to 0. The loader must refuse such a file, and its message
  // names the object by index and name.
  AddEvent(game, AddObject(game, "x", 1), 3, 0);
  AddObject(game, "y", 2);
  AddObject(game, "z", 0);
  EXPECT_EQ(LoadBoth(Pack_WriteGame(game)), 0);
  EXPECT_NE(ConsoleText().find("Bad game file: the parent chain of object 0 (x) loops\n"), std::string::npos)
      << ConsoleText();
  GameFile_Free();

  // A loop made after loading: lookups and list builds still end.
  game.objects[2].parent = -1;
  ASSERT_EQ(LoadBoth(Pack_WriteGame(game)), 1) << ConsoleText();
  // The file now holds the plain chain 0, 1, 2 and loads. Pointing 2 back at 0 in memory closes
  // the loop behind the loader's check, so the walks below have to end by themselves.
  Object_FindById(2)->m_parentIndex = 0;
  // Nothing in the loop has subtype 1 of the step event, so this search goes right round without a
  // match. Asking for the ancestor 4, which does not exist, forces the same full walk, while 0 is
  // reached from 1 by way of 2.
  EXPECT_EQ(Event_Find(1, 3, 1, nullptr), nullptr);
  EXPECT_EQ(Object_FindById(1)->HasAncestor(4), 0);
  EXPECT_EQ(Object_FindById(1)->HasAncestor(0), 1);
  Object_Lists_Build();
  // Objects 1 and 2 both reach the event of 0 by walking round the loop, and each object is listed
  // once.
  EXPECT_EQ(EventList(3, 0), (std::vector<int32_t>{0, 1, 2}));
  CInstance* inst = new CInstance(100001, 1, 0, 0);  // enters the looping chain's lists
  EXPECT_TRUE(inst->m_inObjectLists);
  delete inst;
  // The delete alone has to take the instance out of the lists along the chain. A count other than
  // 0 would mean that object 0 still holds a freed instance.
  EXPECT_EQ(Object_FindById(0)->m_AllInstances.m_Count, 0);
  Object_Lists_Free();
}

TEST_F(WorldTest, DamagedWorldRecordsFailTheLoad) {
  PackGame game;
  AddEvent(game, AddObject(game, "a"), 7, 4);
  AddObject(game, "b");
  PackRoom& room = game.rooms.emplace_back();
  room.name = "r";
  room.instances.push_back(PackRoomInstance{});
  PackTimeline& timeline = game.timelines.emplace_back();
  timeline.name = "t";
  timeline.moments.push_back(PackMoment{0, Unit(game)});
  const std::vector<uint8_t> good = Pack_WriteGame(game);
  // The undamaged file must load first. Each case below then changes a single word of it, so a
  // failed load can be put down to that word.
  ASSERT_EQ(LoadBoth(good), 1) << ConsoleText();
  GameFile_Free();

  // A chunk's list begins with a count, followed by the file offsets of its records, so the word
  // at byte 4 leads to the first record. These offsets count from the start of the file and are
  // used directly as indexes into the bytes.
  const size_t objt = ChunkBody(good, "OBJT");
  const size_t room0 = WordAt(good.data() + ChunkBody(good, "ROOM") + 4);
  const size_t tl0 = WordAt(good.data() + ChunkBody(good, "TMLN") + 4);
  const size_t record = WordAt(good.data() + objt + 4);
  const size_t events = record + 80;  // version 14, no shape points
  // The event kinds are again a count and a list of offsets, so kind 7 stands at byte 4 + 4 * 7 =
  // 32. The list found there starts with its own count, and its first event record is named by the
  // next word.
  const size_t otherList = WordAt(good.data() + events + 4 + 4 * 7);
  const size_t eventRecord = WordAt(good.data() + otherList + 4);
  // Each case puts one value at one place. The counts are far larger than the file could hold,
  // 0xFFFFFFFF is -1 when read as signed, an offset of good.size() is the first byte past the end,
  // and good.size() - 2 leaves too few bytes for a word.
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"object count", objt, 0x40000000u},
      {"object record offset", objt + 4, 0xFFFFFF00u},
      {"shape point count", record + 64, 0x10000000u},
      {"negative shape point count", record + 64, 0xFFFFFFFFu},
      {"event kinds offset", events + 4, uint32_t(good.size())},
      {"event list count", otherList, 0x20000000u},
      {"event subtype", eventRecord, 256},
      {"action list", eventRecord + 8, uint32_t(good.size() - 2)},
      {"room instance list count", WordAt(good.data() + room0 + 48), 0x30000000u},
      {"room name", room0, uint32_t(good.size() + 10)},
      {"moment count", tl0 + 4, 0x10000000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    PutWord(bad, c.at, c.value);
    // The text of the previous turn is dropped, or its message would satisfy the search below even
    // if this load reported nothing.
    ConsoleText().clear();
    EXPECT_EQ(LoadBoth(bad), 0);
    EXPECT_NE(ConsoleText().find("Bad game file: "), std::string::npos) << ConsoleText();
    GameFile_Free();
  }
  // A collision with an object the file does not have.
  game.objects[0].events.push_back(PackEvent{4, 2, -1});
  // The game has objects 0 and 1, so the other object 2 of the added event is the first index past
  // the table.
  EXPECT_EQ(LoadBoth(Pack_WriteGame(game)), 0);
}

TEST_F(WorldTest, InstancesOfADeletedObjectNeverReachIt) {
  PackGame game;
  AddObject(game, "p");
  AddEvent(game, AddObject(game, "x", 0), 3, 0);
  AddObject(game, "y", 1);
  ASSERT_EQ(LoadBoth(Pack_WriteGame(game)), 1) << ConsoleText();
  // The chain is y (2) to x (1) to p (0). Both instances are therefore counted in the
  // all-instances list of p, one directly below it and one through x.
  CInstance* ofX = new CInstance(100001, 1, 0, 0);
  CInstance* ofY = new CInstance(100002, 2, 0, 0);
  EXPECT_EQ(Object_FindById(0)->m_AllInstances.m_Count, 2);

  // Both instances reached p through the deleted object, so p's count falls to 0. The instance of
  // y stays in the list of its own object, which still exists. The instance of x keeps its index 1
  // but is in no object list.
  Object_Delete(1);
  EXPECT_EQ(Object_FindById(1), nullptr);
  EXPECT_EQ(Object_FindById(0)->m_AllInstances.m_Count, 0);
  EXPECT_EQ(Object_FindById(2)->m_Instances.m_Count, 1);
  EXPECT_EQ(ofX->m_objectIndex, 1);
  EXPECT_FALSE(ofX->m_inObjectLists);
  EXPECT_EQ(Event_Find(2, 3, 0, nullptr), nullptr);  // the chain ends at the deleted parent
  PerformEvent_Instance(ofX, ofX, 3, 0);             // finds nothing, touches nothing
  ofX->SetObject(1, true);                           // an index without an object
  EXPECT_FALSE(ofX->m_inObjectLists);
  // This instance is in no object list any more, so its destructor has nothing to unlink there.
  // The instance of y still has to leave the list of object 2.
  delete ofX;
  delete ofY;
  EXPECT_EQ(Object_FindById(2)->m_Instances.m_Count, 0);
}

// --- Events ----------------------------------------------------------------------------------

TEST_F(WorldTest, EventNames) {
  EXPECT_STREQ(Event_GetKeyName(65), "A-key");
  EXPECT_STREQ(Event_GetKeyName(97), "Keypad-1");
  EXPECT_STREQ(Event_GetKeyName(113), "F2");
  EXPECT_STREQ(Event_GetKeyName(200), "<unknown>");
  // User events are numbered ten below their subtype, so subtype 12 of kind 7 reads as User
  // Defined 2.
  EXPECT_STREQ(Event_GetDisplayName(7, 12), "Other Event: User Defined 2");
  EXPECT_STREQ(Event_GetDisplayName(7, 62), "Async Event: HTTP");
  EXPECT_STREQ(Event_GetDisplayName(2, 3), "Alarm Event for alarm 3");
  EXPECT_STREQ(Event_GetName(3, 1), "BeginStep");
  EXPECT_STREQ(Event_GetName(9, 32), "press <Space>");
  EXPECT_STREQ(Event_GetMouseEventName(61), "Mouse Wheel Down");
  EXPECT_STREQ(Event_GetName(12, 0), "<Unknown Event>");
}

// --- Instances -------------------------------------------------------------------------------

TEST_F(WorldTest, NewInstanceDefaultsAndDepthOrder) {
  PackGame game;
  PackObject& obj = AddObject(game, "o");
  obj.depth = 5;
  obj.solid = true;
  obj.persistent = true;
  obj.mask = 2;
  ASSERT_EQ(LoadBoth(Pack_WriteGame(game)), 1) << ConsoleText();
  // Depth, solid, persistent and mask come from object 0. The position given to the constructor is
  // also stored as the start and previous position. The other values checked here are defaults of
  // the instance.
  CInstance inst(100007, 0, 3.5f, 4.5f);
  EXPECT_EQ(inst.m_imageBlend, 0xFFFFFFu);
  EXPECT_EQ(inst.m_gravityDirection, 270.0f);
  for (int32_t i = 0; i < kInstanceAlarmCount; i++) EXPECT_EQ(inst.GetAlarm(i), -1);
  EXPECT_EQ(inst.m_pathIndex, -1);
  EXPECT_EQ(inst.m_pathScale, 1.0f);
  EXPECT_EQ(inst.m_timelineIndex, -1);
  EXPECT_EQ(inst.m_timelineSpeed, 1.0f);
  EXPECT_EQ(inst.m_imageSpeed, 1.0f);
  EXPECT_EQ(inst.m_xStart, 3.5f);
  EXPECT_EQ(inst.m_yPrevious, 4.5f);
  EXPECT_EQ(inst.m_depth, 5.0f);
  EXPECT_TRUE(inst.m_solid);
  EXPECT_TRUE(inst.m_visible);
  EXPECT_TRUE(inst.m_persistent);
  EXPECT_EQ(inst.m_maskIndex, 2);
  EXPECT_EQ(inst.m_spriteIndex, -1);
  // Index 12 is one past the last alarm and -1 lies before the first. Both read as -1, the same
  // answer as for an alarm that is not set, and a write to 12 must be tolerated.
  EXPECT_EQ(inst.GetAlarm(12), -1);
  EXPECT_EQ(inst.GetAlarm(-1), -1);
  inst.SetAlarm(12, 5);
  inst.SetAlarm(11, 5);
  EXPECT_EQ(inst.GetAlarm(11), 5);

  // Equal depths keep their creation order; a lower depth goes first.
  InstanceList list;
  CInstance a(100001, 0, 0, 0), b(100002, 0, 0, 0), c(100003, 0, 0, 0);
  c.m_depth = -1.0f;
  list.InsertByDepth(&a);
  list.InsertByDepth(&b);
  list.InsertByDepth(&c);
  EXPECT_EQ(ActiveIds(list), (std::vector<int32_t>{100003, 100001, 100002}));
  // a and b have their object's depth 5. A NaN depth goes last; later
  // instances still find their place by depth.
  CInstance d(100004, 0, 0, 0), e(100005, 0, 0, 0), f(100006, 0, 0, 0);
  // Every ordered comparison with NaN is false, so an insertion that simply compares depths could
  // stop at d or run past its place. e and f are inserted after d to show that they still land by
  // depth.
  d.m_depth = std::nanf("");
  e.m_depth = 0.5f;
  f.m_depth = -0.5f;
  list.InsertByDepth(&d);
  list.InsertByDepth(&e);
  list.InsertByDepth(&f);
  // The depths in this order are -1, -0.5, 0.5, 5, 5 and NaN.
  EXPECT_EQ(ActiveIds(list), (std::vector<int32_t>{100003, 100006, 100005, 100001, 100002, 100004}));
  // The instances are locals declared after the list, so they are destroyed before it. They are
  // unlinked here while the list and all of its neighbours still exist.
  for (CInstance* inst2 : {&a, &b, &c, &d, &e, &f}) list.Remove(inst2);
}

TEST_F(WorldTest, InstanceIdsStayUnique) {
  PackGame game;
  game.header.lastInstanceId = 100010;
  AddObject(game, "o");
  PackRoom& room = game.rooms.emplace_back();
  room.name = "r";
  // Two records with one id, one with an id above the recorded last one, one
  // with an id that is no instance id and one without an object.
  for (const int32_t id : {100004, 100004, 100050, 12}) {
    PackRoomInstance inst;
    inst.id = id;
    room.instances.push_back(inst);
  }
  PackRoomInstance none;
  none.object = -1;
  none.id = 100060;
  room.instances.push_back(none);
  ASSERT_EQ(LoadBoth(Pack_WriteGame(game)), 1) << ConsoleText();
  CRoom* run = EnterRoom();
  const std::vector<int32_t> ids = ActiveIds(run->m_Active);
  // Traced with 100010 as the recorded last id: the first 100004 keeps its id and the second gets
  // 100011. 100050 is kept and moves the counter up, so the record with id 12 gets 100051. The
  // record without an object makes no instance, and its id 100060 does not move the counter, as
  // the next id, 100052, shows.
  EXPECT_EQ(ids, (std::vector<int32_t>{100004, 100011, 100050, 100051}));
  EXPECT_EQ(run->m_createdCount, 4);
  for (const int32_t id : ids) EXPECT_EQ(Instance_FindById(id)->m_id, id);
  // New instances continue after every id in use.
  EXPECT_EQ(run->CreateInstance(0, 0, 0)->m_id, 100052);
}

// --- Rooms -----------------------------------------------------------------------------------

TEST_F(WorldTest, RoomTableAndRoomOrder) {
  PackGame game;
  for (const char* name : {"r0", "r1", "r2"}) game.rooms.emplace_back().name = name;
  game.rooms[1].present = false;
  // The order lists rooms by index: 2, then 0, then 1. Room 1 is absent but keeps its place, so
  // Room_Last answers 1 although Room_Exists(1) is 0. A step past either end gives -1.
  game.header.roomOrder = {2, 0, 1};
  ASSERT_EQ(LoadBoth(Pack_WriteGame(game)), 1) << ConsoleText();
  EXPECT_EQ(Room_Count(), 3);
  EXPECT_EQ(Room_Exists(1), 0);
  EXPECT_STREQ(Room_GetName(1), "<undefined>");
  EXPECT_STREQ(Room_GetName(2), "r2");
  EXPECT_EQ(Room_Find("r2"), 2);
  EXPECT_EQ(Room_Find("r1"), -1);
  EXPECT_EQ(Room_First(), 2);
  EXPECT_EQ(Room_Last(), 1);
  EXPECT_EQ(Room_Next(2), 0);
  EXPECT_EQ(Room_Previous(2), -1);
  EXPECT_EQ(Room_Next(1), -1);
  EXPECT_EQ(Room_Previous(0), 2);
  EXPECT_EQ(Room_Add(), 3);
  EXPECT_STREQ(Room_GetName(3), "__newroom3");
  EXPECT_EQ(Room_Next(3), -1);
  // A copy takes the next index after the room just added. The absent room 1 cannot be copied and
  // gives -1.
  EXPECT_EQ(Room_Duplicate(0), 4);
  EXPECT_EQ(Room_Duplicate(1), -1);
}

TEST_F(WorldTest, RoomRecordFields) {
  // Version 5 is included because physics and gravity are expected from version 6 on; the other
  // fields must load alike from both versions.
  for (const uint8_t version : {uint8_t(14), uint8_t(5)}) {
    SCOPED_TRACE(int(version));
    PackGame game;
    game.header.version = version;
    AddObject(game, "o");
    PackRoom& room = game.rooms.emplace_back();
    room.name = "r";
    room.caption = "Caption";
    room.width = 320;
    room.speed = 45;
    room.persistent = true;
    room.colour = 0x123456;
    room.viewsEnabled = true;
    room.clearDisplay = false;
    room.physics = true;
    room.gravityX = 9.8f;
    room.gravityY = -2.5f;
    PackRoomView view;
    view.visible = true;
    view.xview = 16;
    view.object = 0;
    room.views.assign(9, view);
    PackRoomBackground layer;
    layer.visible = true;
    layer.index = 3;
    layer.hspeed = 2;
    room.backgrounds.push_back(layer);
    PackRoomTile tile;
    tile.depth = 30;
    // The top byte is the alpha and the lower three are the blend colour: 0x80FF0000 gives alpha
    // 128 / 255 and blend 0xFF0000. The colour of the instance below splits the same way, with
    // 0x7F giving 127 / 255.
    tile.colour = 0x80FF0000u;
    room.tiles.push_back(tile);
    PackRoomInstance inst;
    inst.colour = 0x7F0000FFu;
    inst.rotation = 45.0f;
    inst.xscale = 2.0f;
    room.instances.push_back(inst);
    ASSERT_EQ(LoadBoth(Pack_WriteGame(game)), 1) << ConsoleText();
    const CRoom* def = Room_Get(0);
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(def->m_pCaption, "Caption");
    EXPECT_EQ(def->m_width, 320);
    // No height was set above, so 480 is the default; the view width of 640 further down is one as
    // well.
    EXPECT_EQ(def->m_height, 480);
    EXPECT_EQ(def->m_speed, 45);
    EXPECT_TRUE(def->m_persistent);
    EXPECT_EQ(def->m_colour, 0x123456);
    EXPECT_TRUE(def->m_viewsEnabled);
    EXPECT_FALSE(def->m_clearDisplay);
    EXPECT_EQ(def->m_physics, version >= 6);
    // The float loses its fraction towards zero: 9.8 becomes 9 and -2.5 becomes -2, not -3.
    EXPECT_EQ(def->m_gravityX, version >= 6 ? 9 : 0);
    EXPECT_EQ(def->m_gravityY, version >= 6 ? -2 : 0);
    EXPECT_EQ(def->m_pViews[7].xview, 16.0f);
    EXPECT_EQ(def->m_pViews[0].wview, 640.0f);
    EXPECT_EQ(def->m_pBackgrounds[0].index, 3);
    EXPECT_EQ(def->m_pBackgrounds[0].hspeed, 2.0f);
    // The file has a single background, so layer 1 keeps the index -1, which stands for no
    // background.
    EXPECT_EQ(def->m_pBackgrounds[1].index, -1);

    CRoom* run = EnterRoom();
    // The running room answers its own size (the tiled drawing covers it).
    int32_t width = 0, height = 0;
    Room_GetSize(run, &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 480);
    Room_GetSize(nullptr, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    ASSERT_EQ(run->m_tileCount, 1);
    EXPECT_EQ(run->m_pTiles[0].depth, 30.0f);
    EXPECT_EQ(run->m_pTiles[0].blend, 0xFF0000);
    EXPECT_NEAR(run->m_pTiles[0].alpha, 128.0f / 255.0f, 1e-6);
    const CInstance* placed = run->m_Active.m_pFirst;
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->m_imageBlend, 0x0000FFu);
    EXPECT_NEAR(placed->m_imageAlpha, 127.0f / 255.0f, 1e-6);
    EXPECT_EQ(placed->m_imageAngle, 45.0f);
    EXPECT_EQ(placed->m_imageXScale, 2.0f);
    // The same steps as in TearDown, needed here because the next turn enters a room again. With
    // m_pRoom set to null, neither that turn nor TearDown touches the deleted copy.
    Room_SetCurrent(nullptr);
    delete m_pRoom;
    m_pRoom = nullptr;
    GameFile_Free();
  }
}

// A ROOM record's gravity is a float of the file: values beyond the integer
// range, the infinities and NaN load as the nearest integer (NaN as 0).
TEST_F(WorldTest, RoomGravityOutsideTheIntegerRangeLoadsClamped) {
  // Converting a float outside the range of int32_t is undefined in C++, so the loader has to
  // clamp first. 3e9 is above 2147483647 and becomes INT32_MAX, while -7.9 is in range and is cut
  // to -7.
  const struct {
    float x, y;
    int32_t wantX, wantY;
  } cases[] = {
      {-9.14794e+15f, 3e9f, INT32_MIN, INT32_MAX},
      {INFINITY, -INFINITY, INT32_MAX, INT32_MIN},
      {NAN, -7.9f, 0, -7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wantX);
    PackGame game;
    game.header.version = 14;
    AddObject(game, "o");
    PackRoom& room = game.rooms.emplace_back();
    room.name = "r";
    room.gravityX = c.x;
    room.gravityY = c.y;
    ASSERT_EQ(LoadBoth(Pack_WriteGame(game)), 1) << ConsoleText();
    const CRoom* def = Room_Get(0);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->m_gravityX, c.wantX);
    EXPECT_EQ(def->m_gravityY, c.wantY);
    GameFile_Free();
  }
}

TEST_F(WorldTest, LiveTiles) {
  CRoom room;
  CTile tile{};
  tile.width = 10;
  tile.height = 10;
  tile.xscale = tile.yscale = 1.0f;
  for (const float depth : {10.0f, 30.0f, 20.0f, 30.0f}) {
    tile.depth = depth;
    tile.x = depth;  // tells the tiles apart
    room.AddTile(tile);
  }
  // Tiles are sorted from the greatest depth to the least. Each tile's x equals its depth, so
  // reading x back shows the order. The lookup by id that follows must give the place after
  // sorting, 3 for the tile of depth 10.
  room.SortTiles();
  std::vector<float> order;
  for (int32_t i = 0; i < room.m_tileCount; i++) order.push_back(room.m_pTiles[i].x);
  EXPECT_EQ(order, (std::vector<float>{30.0f, 30.0f, 20.0f, 10.0f}));
  EXPECT_EQ(room.FindTileIndex(room.m_pTiles[3].id), 3);
  // Two tiles of depth 30 at x 30 contain (35, 5): the first wins the tie.
  EXPECT_EQ(room.FindTileLayer(30.0f, 35.0f, 5.0f), 0);
  room.DeleteTileLayer(30.0f);
  EXPECT_EQ(room.m_tileCount, 2);
  // The rest moves up after a deletion, so index 0 names the next tile each time. The second call
  // empties the room and the third finds nothing to delete.
  room.DeleteTile(0);
  room.DeleteTile(0);
  room.DeleteTile(0);  // out of range: nothing
  EXPECT_EQ(room.m_tileCount, 0);
  // The array pointer is null once the last tile is gone, and adding to the emptied room must work
  // again and give 0.
  EXPECT_EQ(room.m_pTiles, nullptr);
  EXPECT_EQ(room.AddTile(tile), 0);
}

// --- Timelines -------------------------------------------------------------------------------

TEST_F(WorldTest, TimelineMomentQueries) {
  TimeLine_Init();
  for (int i = 0; i < 4; i++) TimeLine_Add();
  EXPECT_EQ(TimeLine_Add(), 4);
  EXPECT_STREQ(TimeLine_Name(4), "__newtimeline4");
  CTimeLine* timeline = TimeLine_Get(4);
  // The moments are added out of order and kept sorted by time, as 0, 10, 20. The script number
  // equals the time, which makes an entry easy to recognise later.
  for (const int32_t time : {20, 0, 10}) timeline->AddMomentScript(time, time);
  // The answers are indexes into the times 0, 10, 20. For 10.5 the next moment is index 2 and the
  // previous one index 1. Before the first moment there is no earlier one, so -1; after the last,
  // the later index is the count, 3.
  const struct {
    double t;
    int32_t after;
    int32_t before;
  } cases[] = {{-5, 0, -1}, {10, 1, 1}, {10.5, 2, 1}, {19.9, 2, 1}, {25, 3, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(timeline->FindMomentAtOrAfter(c.t), c.after) << c.t;
    EXPECT_EQ(timeline->FindMomentAtOrBefore(c.t), c.before) << c.t;
  }
  timeline->AddMomentScript(15, 15);
  std::vector<int32_t> times;
  for (int32_t k = 0; k < timeline->GetMomentCount(); k++) times.push_back(timeline->GetMomentTime(k));
  EXPECT_EQ(times, (std::vector<int32_t>{0, 10, 15, 20}));
  // A moment already exists at time 10, so its script is replaced and the count stays at 4.
  timeline->SetMomentScript(10, 99);
  EXPECT_EQ(timeline->GetMomentCount(), 4);
  EXPECT_EQ(timeline->GetMomentEntry(1)->script, 99);

  // A deleted moment leaves no hole: the count shrinks and the rest move up.
  timeline->DeleteMoment(10);
  EXPECT_EQ(timeline->GetMomentCount(), 3);
  EXPECT_EQ(timeline->FindMoment(10), -1);
  EXPECT_EQ(timeline->FindMoment(20), 2);
  EXPECT_EQ(timeline->GetMomentEntry(2)->script, 20);
  EXPECT_EQ(timeline->GetMomentEntry(3), nullptr);
  // There is no moment at time 11, so nothing is removed.
  timeline->DeleteMoment(11);
  EXPECT_EQ(timeline->GetMomentCount(), 3);

  // A deleted timeline is gone for good; later ones keep their index.
  EXPECT_EQ(TimeLine_Delete(2), 1);
  EXPECT_EQ(TimeLine_Delete(2), 0);
  EXPECT_EQ(TimeLine_Exists(2), 0);
  EXPECT_STREQ(TimeLine_Name(2), "<undefined>");
  EXPECT_EQ(TimeLine_Get(4), timeline);
  EXPECT_EQ(TimeLine_Find("__newtimeline4"), 4);
  EXPECT_EQ(TimeLine_Find("__newtimeline2"), -1);
}

TEST_F(WorldTest, TimelineChunkLoads) {
  PackGame game;
  PackTimeline& timeline = game.timelines.emplace_back();
  timeline.name = "tl_a";
  // The elements of a braced list are evaluated from left to right, so the first moment gets the
  // lower unit index.
  timeline.moments = {{0, Unit(game)}, {5, Unit(game)}};
  game.timelines.emplace_back().present = false;
  ASSERT_EQ(LoadBoth(Pack_WriteGame(game)), 1) << ConsoleText();
  EXPECT_EQ(TimeLine_Count(), 2);
  EXPECT_EQ(TimeLine_Exists(1), 0);
  EXPECT_EQ(TimeLine_Find("tl_a"), 0);
  const CTimeLine* loaded = TimeLine_Get(0);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetMomentCount(), 2);
  EXPECT_EQ(loaded->GetMomentTime(1), 5);
  ASSERT_NE(loaded->GetMomentEntry(0)->pEvent, nullptr);
  EXPECT_NE(loaded->GetMomentEntry(0)->pEvent->m_pCode, nullptr);
  EXPECT_EQ(TimeLine_Prepare(), 1);
}

// --- Instance builtins ---------------------------------------------------------------------------

TEST_F(WorldTest, InstanceQueriesAndActivation) {
  PackGame game;
  AddObject(game, "o");
  AddObject(game, "kid", 0);
  AddObject(game, "other");
  game.rooms.emplace_back().name = "r";
  ASSERT_EQ(LoadBoth(Pack_WriteGame(game)), 1) << ConsoleText();
  CRoom* room = EnterRoom();
  // Distances from the origin for the queries below: a and b are both 10 away, and c at (3, 4) is
  // 5 away.
  CInstance* a = room->CreateInstance(0, 10, 0);   // 100001
  CInstance* b = room->CreateInstance(1, -10, 0);  // 100002, as near to the origin as a
  CInstance* c = room->CreateInstance(2, 3, 4);    // 100003
  // Writing m_depth alone leaves the instance where it is in the room's list. It is moved once it
  // has been put on the pending depth list and the changes are applied.
  b->m_depth = -1.0f;
  Instance_AddPending(ePendingDepth, b);
  Room_ApplyPendingChanges();
  EXPECT_EQ(ActiveIds(room->m_Active), (std::vector<int32_t>{100002, 100001, 100003}));

  // Calls a builtin as compiled code would, with self passed for both instance arguments, and
  // returns the number in the result. The argument vector is a copy, so a call cannot change the
  // caller's values.
  const auto call = [](TRoutine routine, std::vector<RValue> args, CInstance* self = nullptr) {
    RValue result = Real(0);
    routine(result, self, self, int(args.size()), args.data());
    return result.val;
  };
  // An object's count takes in its children, so object 0 has a and b. -3 stands for all instances,
  // and an object that does not exist counts 0.
  EXPECT_EQ(call(F_InstanceNumber, {Real(0)}), 2);
  EXPECT_EQ(call(F_InstanceNumber, {Real(1)}), 1);
  EXPECT_EQ(call(F_InstanceNumber, {Real(-3)}), 3);
  EXPECT_EQ(call(F_InstanceNumber, {Real(7)}), 0);
  // The instances of an object are numbered by age, so b comes second here although it is first by
  // depth. With an instance id in place of an object, index 0 is that instance and any further
  // index gives -4, no instance.
  EXPECT_EQ(call(F_InstanceFind, {Real(0), Real(1)}), 100002);
  EXPECT_EQ(call(F_InstanceFind, {Real(100003), Real(0)}), 100003);
  EXPECT_EQ(call(F_InstanceFind, {Real(100003), Real(1)}), -4);
  // Ties go to the first met: the lower depth for all, the older for an object.
  EXPECT_EQ(call(F_InstanceNearest, {Real(0), Real(0), Real(-3)}), 100003);
  EXPECT_EQ(call(F_InstanceFurthest, {Real(0), Real(0), Real(-3)}), 100002);
  EXPECT_EQ(call(F_InstanceFurthest, {Real(0), Real(0), Real(0)}), 100001);
  EXPECT_EQ(call(F_InstanceNearest, {Real(0), Real(0), Real(100001)}), -4);

  // Deactivation takes effect for the lists once the pending changes apply.
  call(F_InstanceDeactivateAll, {Real(1)}, a);
  EXPECT_EQ(call(F_InstanceExists, {Real(1)}), 0);
  EXPECT_EQ(call(F_InstanceExists, {Real(100001)}), 1);
  Room_ApplyPendingChanges();
  EXPECT_EQ(ActiveIds(room->m_Active), (std::vector<int32_t>{100001}));
  EXPECT_EQ(ActiveIds(room->m_Deactivated), (std::vector<int32_t>{100002, 100003}));
  EXPECT_EQ(Object_FindById(0)->m_AllInstances.m_Count, 1);
  // Activating object 0 brings back its child's instance b, which returns in front of a because
  // its depth is lower. c belongs to object 2 and stays deactivated.
  call(F_InstanceActivateObject, {Real(0)});
  EXPECT_EQ(call(F_InstanceExists, {Real(0)}), 1);
  Room_ApplyPendingChanges();
  EXPECT_EQ(ActiveIds(room->m_Active), (std::vector<int32_t>{100002, 100001}));
  EXPECT_EQ(Object_FindById(0)->m_AllInstances.m_Count, 2);

  // A destroyed instance leaves every pending list before it is freed.
  Instance_AddPending(ePendingDepth, c);
  Instance_AddPending(ePendingActivation, c);
  room->DeleteInstance(c);
  EXPECT_EQ(Instance_PendingCount(ePendingDepth), 0);
  EXPECT_EQ(Instance_PendingCount(ePendingActivation), 0);
}

TEST_F(WorldTest, InstanceCreateRefusesStringsAndMissingObjects) {
  PackGame game;
  AddObject(game, "o");
  game.rooms.emplace_back().name = "r";
  ASSERT_EQ(LoadBoth(Pack_WriteGame(game)), 1) << ConsoleText();
  EnterRoom();
  // With showErrors at 0 the error texts still reach ConsoleText(), where the test looks for them.
  g_ErrorState.showErrors = 0;
  RValue args[3] = {Real(1), Real(2), Real(0)};
  RValue result = Real(0);
  F_InstanceCreate(result, nullptr, nullptr, 3, args);
  EXPECT_EQ(result.val, 100001);
  // Object 9 does not exist. The call gives -1, and its message names the index.
  args[2] = Real(9);
  F_InstanceCreate(result, nullptr, nullptr, 3, args);
  EXPECT_EQ(result.val, -1);
  EXPECT_NE(ConsoleText().find("Creating instance for non-existing object: 9"), std::string::npos) << ConsoleText();
  // args[2] still holds the missing object 9, yet the report must be about the string given as x.
  // The string is freed straight after the call because the RValue owns it.
  RValue_SetString(&args[0], "text");
  F_InstanceCreate(result, nullptr, nullptr, 3, args);
  RValue_Free(&args[0]);
  EXPECT_EQ(result.val, -1);
  EXPECT_NE(ConsoleText().find("instance_create( ) error: Illegal type"), std::string::npos);
  // Only the first call made an instance; the two refused ones must leave nothing behind in the
  // run list.
  EXPECT_EQ(g_Instances.pRunList->m_Count, 1);
}

// --- Games whose code is text ------------------------------------------------------------------

namespace {

// The file offset of a text of STRG (its first character).
uint32_t TextOffset(const std::vector<uint8_t>& bytes, const std::string& text) {
  // The closing zero byte is part of the search, so a text that merely begins with the wanted one
  // does not match. The first match in the file counts, so no earlier text may end in the same
  // characters. A text that is not found gives 0.
  const std::string needle = text + '\0';
  const auto at = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
  return at == bytes.end() ? 0 : static_cast<uint32_t>(at - bytes.begin());
}

// A game without bytecode: object 0's create event and the rooms' creation
// codes are texts (word 15 of the action record, word 8 of the room record,
// word 4 of the instance record).
std::vector<uint8_t> TextGame(const std::string& eventText, const std::vector<std::string>& roomTexts,
                              const std::vector<std::string>& instanceTexts) {
  // instanceTexts needs at least one text per room, because the loops below run over roomTexts and
  // read instanceTexts at the same index.
  PackGame game;
  game.strings = {eventText};
  for (const std::string& text : roomTexts) game.strings.push_back(text);
  for (const std::string& text : instanceTexts) game.strings.push_back(text);
  PackObject& obj = game.objects.emplace_back();
  obj.name = "o";
  obj.events.push_back(PackEvent{0, 0, -1});
  for (size_t r = 0; r < roomTexts.size(); r++) {
    PackRoom& room = game.rooms.emplace_back();
    room.name = "r" + std::to_string(r);
    room.instances.emplace_back();
  }
  // The file is written first and patched afterwards, since the offsets of the texts are not known
  // until the strings have their final place.
  std::vector<uint8_t> bytes = Pack_WriteGame(game);
  const size_t objt = ChunkBody(bytes, "OBJT");
  const size_t events = WordAt(bytes.data() + objt + 4) + 80;
  const size_t createList = WordAt(bytes.data() + events + 4);
  // Read from the inside: the word after the count in the create list leads to the event record,
  // and the word at byte 8 of that record leads to its first action. Word 15 of the action is then
  // at byte 15 * 4 = 60.
  const size_t action = WordAt(bytes.data() + WordAt(bytes.data() + createList + 4) + 8);
  PutWord(bytes, action + 60, TextOffset(bytes, eventText));
  const size_t rooms = ChunkBody(bytes, "ROOM");
  for (size_t r = 0; r < roomTexts.size(); r++) {
    const size_t record = WordAt(bytes.data() + rooms + 4 + 4 * r);
    PutWord(bytes, record + 32, TextOffset(bytes, roomTexts[r]));
    const size_t instance = WordAt(bytes.data() + WordAt(bytes.data() + record + 48) + 4);
    PutWord(bytes, instance + 16, TextOffset(bytes, instanceTexts[r]));
  }
  return bytes;
}

}  // namespace

TEST_F(WorldTest, TextGameCompilesItsCodeAndReportsErrors) {
  Code_Compile_Install();
  Variable_InitBuiltins();
  g_ErrorState.showErrors = 0;
  g_Code.bytecode = false;

  // The creation code of room 0, "y = ;", does not compile. The object's event is correct, so
  // Object_Prepare succeeds and the failure shows up in Room_Prepare, which returns before it
  // reaches room 1.
  ASSERT_EQ(LoadBoth(TextGame("x = 1;", {"y = ;", "y = 2;"}, {"z = 3;", "z = 4;"})), 1) << ConsoleText();
  ASSERT_EQ(Object_Prepare(), 1);
  EXPECT_NE(ConsoleText().find("Preparing 1 objects:\n\tObjects 0: o\n"), std::string::npos) << ConsoleText();
  const CCode* event = Object_FindById(0)->GetEvent(0, 0)->m_pCode;
  EXPECT_EQ(event->m_compiled, 1);
  EXPECT_NE(event->m_pVMInstructions, nullptr);
  // A room creation code that does not compile stops at once.
  EXPECT_EQ(Room_Prepare(), 0);
  EXPECT_NE(ConsoleText().find("COMPILATION ERROR in room script\n"), std::string::npos) << ConsoleText();
  EXPECT_EQ(Room_Get(1)->m_pCode->m_compiled, 0);
  GameFile_Free();

  // An instance creation code that does not compile skips the rest of its
  // room; the next room is still compiled.
  ConsoleText().clear();
  // Now the room codes are correct and the instance code of room 0 is not. Room_Prepare prints the
  // same message but returns 1, and both codes of room 1 are compiled.
  ASSERT_EQ(LoadBoth(TextGame("x = 1;", {"y = 1;", "y = 2;"}, {"z = ;", "z = 4;"})), 1) << ConsoleText();
  EXPECT_EQ(Room_Prepare(), 1);
  EXPECT_NE(ConsoleText().find("COMPILATION ERROR in room script\n"), std::string::npos) << ConsoleText();
  EXPECT_EQ(Room_Get(1)->m_pCode->m_compiled, 1);
  EXPECT_EQ(Code_GetByIndex(Room_Get(1)->m_pInstanceRecords[0].code)->m_compiled, 1);

  Code_Compile_Free();
  Variable_FreeBuiltins();
  // The compiler and the builtins were hooked in through global pointers. They are cleared so that
  // the tests that follow start without them.
  g_pVariableGetName = nullptr;
  g_pVariableFindExisting = nullptr;
  g_CodeEngines.pFrontEnd = nullptr;
  g_CodeEngines.pGenerate = nullptr;
  g_CodeEngines.pFreeTree = nullptr;
}

TEST_F(WorldTest, AGameWithoutCodeAfterOneWithCodeIsReadAsText) {
  PackGame bytecode;
  AddEvent(bytecode, AddObject(bytecode, "o"), 0, 0);
  ASSERT_EQ(LoadBoth(Pack_WriteGame(bytecode)), 1) << ConsoleText();
  EXPECT_TRUE(g_Code.bytecode);
  GameFile_Free();

  // The CODE table of the freed file is forgotten, not read for the next one.
  PackGame text;
  text.codeText = true;
  PackCodeUnit& unit = text.code.emplace_back();
  unit.name = "tql_Object_o_Create_0";
  unit.text = "x = 1;";
  AddObject(text, "o").events.push_back(PackEvent{0, 0, 0});
  ASSERT_EQ(LoadBoth(Pack_WriteGame(text)), 1) << ConsoleText();
  // The test never resets the flag itself, so false here shows that freeing the first game or
  // loading the second did it.
  EXPECT_FALSE(g_Code.bytecode);
  const CCode* code = Object_FindById(0)->GetEvent(0, 0)->m_pCode;
  ASSERT_NE(code, nullptr);
  EXPECT_STREQ(code->m_pText, "x = 1;");
  EXPECT_EQ(code->m_madeFromText, 1);
}

TEST_F(WorldTest, RunnerFindersResolveNamesThroughTheLoadedTables) {
  PackGame game;
  AddObject(game, "obj_a");
  // The absent object takes index 1, which puts obj_b at 2 and the object rm_b at 3.
  game.objects.emplace_back().present = false;
  AddObject(game, "obj_b");
  AddObject(game, "rm_b");  // an object named like a room: objects are asked first
  for (const char* name : {"rm_a", "rm_b"}) game.rooms.emplace_back().name = name;
  for (const char* name : {"tl_a", "tl_b"}) game.timelines.emplace_back().name = name;
  for (const char* name : {"pth_a", "pth_b"}) {
    PackPath& path = game.paths.emplace_back();
    path.name = name;
    path.points = {PackPathPoint{}, PackPathPoint{10.0f, 0.0f}};
  }
  ASSERT_EQ(LoadBoth(Pack_WriteGame(game)), 1) << ConsoleText();
  Runner_SetResourceFinders();
  // rm_b gives the object's index 3 and not the room's index 1. OBJ_B is not found because names
  // are matched with their case. For a name that is not found the value keeps the 0 it was
  // initialised with.
  const struct {
    const char* name;
    int found;
    double value;
  } cases[] = {
      {"obj_b", 1, 2}, {"obj_a", 1, 0}, {"rm_a", 1, 0}, {"rm_b", 1, 3}, {"tl_b", 1, 1},
      {"pth_b", 1, 1}, {"OBJ_B", 0, 0}, {"obj_c", 0, 0},
  };
  for (const auto& c : cases) {
    RValue value{};
    EXPECT_EQ(Code_Constant_Lookup(c.name, &value), c.found) << c.name;
    EXPECT_EQ(value.val, c.value) << c.name;
  }
  // The finders are global and read the tables of this game, so they are removed before the tables
  // go. The paths are freed here because TearDown has no call for them.
  g_ConstantResourceFinders = {};
  Path_Free();
}

TEST_F(WorldTest, ObjectChangeWaitsForThePendingChanges) {
  PackGame game;
  AddObject(game, "a").depth = 5;
  PackObject& b = AddObject(game, "b");
  b.depth = -5;
  b.solid = true;
  b.persistent = true;
  game.rooms.emplace_back().name = "r";
  ASSERT_EQ(LoadBoth(Pack_WriteGame(game)), 1) << ConsoleText();
  CRoom* room = EnterRoom();
  CInstance* first = room->CreateInstance(0, 0, 0);
  CInstance* second = room->CreateInstance(0, 0, 0);
  const RValue seven = Real(7);
  // A variable is stored before the change, so that the end of the test can show that the same
  // instance lives on with its variables.
  second->m_pVariables->Set(100000, ARRAY_INDEX_NO_INDEX, &seven);

  RValue args[2] = {Real(1), Real(0)};
  RValue result = Real(0);
  F_InstanceChange(result, second, second, 2, args);
  // The settings of the new object at once; the lists after the stage.
  EXPECT_EQ(second->m_objectIndex, 1);
  EXPECT_TRUE(second->m_solid);
  EXPECT_TRUE(second->m_persistent);
  EXPECT_EQ(second->m_depth, -5.0f);
  EXPECT_EQ(Object_FindById(0)->m_Instances.m_Count, 2);
  // The count over the new object takes in the pending change already; the
  // existence test walks the lists alone and sees it once the change is applied.
  RValue query = Real(1);
  F_InstanceNumber(result, nullptr, nullptr, 1, &query);
  EXPECT_EQ(result.val, 1);
  F_InstanceExists(result, nullptr, nullptr, 1, &query);
  EXPECT_EQ(result.val, 0);
  // The old object's lists still hold it until then, and its count with them.
  RValue oldObject = Real(0);
  F_InstanceNumber(result, nullptr, nullptr, 1, &oldObject);
  EXPECT_EQ(result.val, 2);
  EXPECT_EQ(ActiveIds(room->m_Active), (std::vector<int32_t>{first->m_id, second->m_id}));

  Room_ApplyPendingChanges();
  EXPECT_EQ(Object_FindById(0)->m_Instances.m_Count, 1);
  EXPECT_EQ(Object_FindById(1)->m_Instances.m_Count, 1);
  // Applying the change moves the instance to the lists of object 1 and sorts it again by depth:
  // -5 comes before the 5 of the first instance.
  EXPECT_EQ(ActiveIds(room->m_Active), (std::vector<int32_t>{second->m_id, first->m_id}));
  F_InstanceExists(result, nullptr, nullptr, 1, &query);
  EXPECT_EQ(result.val, 1);
  F_InstanceNumber(result, nullptr, nullptr, 1, &query);
  EXPECT_EQ(result.val, 1);
  // The instance keeps its id and variables.
  RValue kept = Real(0);
  EXPECT_EQ(second->m_pVariables->Get(100000, ARRAY_INDEX_NO_INDEX, &kept), 1);
  EXPECT_EQ(kept.val, 7);
  // Changing into its own object does nothing.
  F_InstanceChange(result, second, second, 2, args);
  EXPECT_EQ(Instance_PendingCount(ePendingObjectChange), 0);
}
