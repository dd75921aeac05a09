// The game step: the order of the stages, which instances each event pass
// visits, the pending changes and the early end on a room change, alarms,
// motion and collisions in the step, and the delivery of asynchronous
// results. Events run native routines that log what they see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Change.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Step/Run_Async.h"
#include "Files/Command/Commands.h"
#include "Files/Step/Run_Main.h"
#include "Files/Step/Run_Step.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS/DS_Map.h"
#include "Memory/MemoryManager.h"

namespace {

std::vector<std::string> g_Log;

std::string Name(const CInstance* inst) {
  return "o" + std::to_string(inst->m_objectIndex) + "#" + std::to_string(inst->m_id);
}
void Log(const char* what, const CInstance* self) { g_Log.push_back(std::string(what) + " " + Name(self)); }

class GameStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Log.clear();
    Object_Init();
    Sprite_Init();
    m_pRoom = new CRoom();
    Room_SetCurrent(m_pRoom);
    g_Game.newRoom = kNewRoomNone;
    g_Game.stepCount = 0;
  }
  void TearDown() override {
    Room_SetCurrent(nullptr);
    delete m_pRoom;
    Room_ClearPendingLists();
    Instance_ClearPending(ePendingActivation);
    Object_Lists_Free();
    Object_Free();
    Instance_FreeAll();
    Sprite_Free();
    g_Game.newRoom = kNewRoomNone;
  }

  // An event of an object that runs a native routine.
  static void AddEvent(int32_t object, int32_t kind, int32_t subtype, CodeNativeRoutine routine) {
    static std::deque<CodeNativeEntry> entries;  // live to process exit, as a game's table would
    CObject* const obj = Object_FindById(object);
    if (obj->m_eventCount[kind] <= subtype) {
      const int32_t count = subtype + 1;
      auto** const events =
          static_cast<CEvent**>(MemoryManager::Alloc(uint32_t(count) * sizeof(CEvent*), __FILE__, __LINE__, MemoryFill::Zero));
      for (int32_t i = 0; i < obj->m_eventCount[kind]; i++) events[i] = obj->m_ppEvents[kind][i];
      MemoryManager::Free(obj->m_ppEvents[kind]);
      obj->m_ppEvents[kind] = events;
      obj->m_eventCount[kind] = count;
    }
    entries.push_back(CodeNativeEntry{"test", routine});
    CEvent* const event = new CEvent();
    event->m_pText = "";
    event->m_pCode = new CCode();
    event->m_pCode->m_madeFromText = 1;
    event->m_pCode->m_pNativeEntry = &entries.back();
    obj->m_ppEvents[kind][subtype] = event;
  }

  static int32_t AddSprite16() {
    const int32_t index = Sprite_CreateFromSurface();
    CSprite* const s = Sprite_Data(index);
    s->m_numFrames = 1;
    s->m_width = s->m_height = 16;
    s->m_xOrigin = s->m_yOrigin = 8;
    s->m_bboxRight = s->m_bboxBottom = 15;
    s->m_precise = 0;
    return index;
  }

  CInstance* Create(int32_t object, float x = 0, float y = 0) { return m_pRoom->CreateInstance(object, x, y); }

  CRoom* m_pRoom = nullptr;
};

// --- Event passes and the order of the stages ---------------------------------------------------

int32_t g_Spawned = -1;
void BeginSpawner(CInstance* self, CInstance*) {
  Log("begin", self);
  if (g_Spawned < 0) g_Spawned = Command_InstanceCreate(1, 0, 0)->m_id;
}
void Begin(CInstance* self, CInstance*) { Log("begin", self); }
void Step(CInstance* self, CInstance*) { Log("step", self); }
void End(CInstance* self, CInstance*) { Log("end", self); }

TEST_F(GameStepTest, InstanceCreatedInBeginStepGetsTheRestOfTheStep) {
  Object_Add();
  Object_Add();
  AddEvent(0, eEventStep, 1, BeginSpawner);
  for (int32_t object : {0, 1}) {
    if (object == 1) AddEvent(1, eEventStep, 1, Begin);
    AddEvent(object, eEventStep, 0, Step);
    AddEvent(object, eEventStep, 2, End);
  }
  Object_Lists_Build();
  g_Spawned = -1;
  const CInstance* a = Create(0);
  Run_Step();
  const std::string child = "o1#" + std::to_string(g_Spawned);
  EXPECT_EQ(g_Log, (std::vector<std::string>{"begin " + Name(a), "step " + Name(a), "step " + child,
                                              "end " + Name(a), "end " + child}));
  EXPECT_EQ(g_Game.stepCount, 1);
  g_Log.clear();
  Run_Step();
  EXPECT_EQ(g_Log.front(), "begin " + Name(a));
  EXPECT_EQ(g_Log[1], "begin " + child);
}

void StepGoto(CInstance* self, CInstance*) {
  Log("step", self);
  Run_SetNewRoom(3);
}
void StepDestroy(CInstance* self, CInstance*) {
  Log("step", self);
  Command_InstanceDestroy(self);
}

TEST_F(GameStepTest, RoomChangeInStepEndsTheStep) {
  Object_Add();
  AddEvent(0, eEventStep, 0, StepGoto);
  AddEvent(0, eEventStep, 2, End);
  Object_Lists_Build();
  const CInstance* a = Create(0);
  Create(0);
  Run_Step();
  // The change is pending from the first step event on: no further event runs.
  EXPECT_EQ(g_Log, (std::vector<std::string>{"step " + Name(a)}));
  EXPECT_EQ(g_Game.stepCount, 0);
  EXPECT_EQ(g_Game.newRoom, 3);
}

TEST_F(GameStepTest, DestroyedInstanceGetsNoMoreEventsAndLeavesBeforeDrawing) {
  Object_Add();
  AddEvent(0, eEventStep, 0, StepDestroy);
  AddEvent(0, eEventStep, 2, End);
  Object_Lists_Build();
  const std::string a = Name(Create(0));
  Run_Step();
  EXPECT_EQ(g_Log, (std::vector<std::string>{"step " + a}));
  EXPECT_EQ(m_pRoom->m_Active.m_Count, 0);
}

// The step pass looks each object's event up once: an inherited event is
// found, an object without one is passed over, and an event replaced by an
// event of the pass is the one the instances after it run.
CEvent* g_pReplacement = nullptr;
void StepAfterReplacement(CInstance* self, CInstance*) { Log("replaced", self); }
void StepReplacing(CInstance* self, CInstance*) {
  Log("step", self);
  CObject* const obj = Object_FindById(0);
  CEvent* const old = obj->m_ppEvents[eEventStep][0];
  obj->m_ppEvents[eEventStep][0] = g_pReplacement;
  Event_Release(old);
}

TEST_F(GameStepTest, StepPassFindsEventsByObject) {
  for (int i = 0; i < 3; i++) Object_Add();
  Object_FindById(1)->m_parentIndex = 0;
  AddEvent(0, eEventStep, 0, StepReplacing);
  AddEvent(2, eEventStep, 0, StepAfterReplacement);
  g_pReplacement = Object_FindById(2)->m_ppEvents[eEventStep][0];
  Object_FindById(2)->m_ppEvents[eEventStep][0] = nullptr;
  Object_Lists_Build();
  const CInstance* a = Create(0);
  Create(2);
  const CInstance* c = Create(1);
  const CInstance* d = Create(0);
  Run_HandleStep(0);
  EXPECT_EQ(g_Log, (std::vector<std::string>{"step " + Name(a), "replaced " + Name(d), "replaced " + Name(c)}));
}

// Marked instances leave the active list at the next sweep, also one marked
// while deactivated and activated afterwards; a sweep with nothing marked
// since the last leaves the list as it is.
// A step pass keeps its event current in every run, also after an event
// run from inside one of them, and puts back what was current before it.
void SeeCurrent(const char* what) {
  g_Log.push_back(std::string(what) + " " + std::to_string(g_EventState.type) + "/" + std::to_string(g_EventState.number) + "/" +
                  std::to_string(g_EventState.object) + "/" + std::to_string(g_EventState.argumentRelative));
}
void UserSeeing(CInstance*, CInstance*) { SeeCurrent("user"); }
void StepNesting(CInstance* self, CInstance*) {
  SeeCurrent("step");
  g_EventState.argumentRelative = 1;
  PerformEvent_Instance(self, self, eEventOther, 10);
  SeeCurrent("after");
}

TEST_F(GameStepTest, StepPassEventIsCurrentInEveryRun) {
  Object_Add();
  Object_Add();
  Object_FindById(1)->m_parentIndex = 0;  // inherits the step event
  AddEvent(0, eEventStep, 0, StepNesting);
  AddEvent(1, eEventOther, 10, UserSeeing);
  Object_Lists_Build();
  Create(0);
  Create(1);
  g_EventState.type = 5;
  g_EventState.number = 6;
  g_EventState.object = 7;
  g_EventState.argumentRelative = 1;
  Run_HandleStep(0);
  EXPECT_EQ(g_Log, (std::vector<std::string>{"step 3/0/0/0", "after 3/0/0/1", "step 3/0/0/0", "user 7/10/1/0",
                                             "after 3/0/0/1"}));
  EXPECT_EQ(g_EventState.type, 5);
  EXPECT_EQ(g_EventState.number, 6);
  EXPECT_EQ(g_EventState.object, 7);
  EXPECT_EQ(g_EventState.argumentRelative, 1);
  g_EventState.type = g_EventState.number = g_EventState.object = 0;
  g_EventState.argumentRelative = 0;
}

TEST_F(GameStepTest, MarkedInstancesLeaveAtTheNextSweep) {
  Object_Add();
  Object_Lists_Build();
  CInstance* a = Create(0);
  CInstance* b = Create(0);
  m_pRoom->RemoveMarkedInstances();
  EXPECT_EQ(m_pRoom->m_Active.m_Count, 2);
  Command_InstanceDestroy(a);
  m_pRoom->RemoveMarkedInstances();
  EXPECT_EQ(m_pRoom->m_Active.m_Count, 1);
  EXPECT_EQ(m_pRoom->m_Active.m_pFirst, b);

  b->m_deactivated = true;
  m_pRoom->UpdateActiveLists();
  Command_InstanceDestroy(b);
  m_pRoom->RemoveMarkedInstances();
  EXPECT_EQ(m_pRoom->m_Deactivated.m_Count, 1);
  b->m_deactivated = false;
  m_pRoom->UpdateActiveLists();
  EXPECT_EQ(m_pRoom->m_Active.m_Count, 1);
  m_pRoom->RemoveMarkedInstances();
  EXPECT_EQ(m_pRoom->m_Active.m_Count, 0);
}

void Alarm0(CInstance*, CInstance*) { g_Log.push_back("alarm0 at " + std::to_string(g_Game.stepCount)); }
void SetAlarmOnce(CInstance* self, CInstance*) {
  if (g_Game.stepCount == 0) self->SetAlarm(0, 3);
}

TEST_F(GameStepTest, AlarmFiresOnTheThirdFollowingStep) {
  Object_Add();
  AddEvent(0, eEventAlarm, 0, Alarm0);
  AddEvent(0, eEventStep, 0, SetAlarmOnce);
  Object_Lists_Build();
  CInstance* a = Create(0);
  for (int i = 0; i < 6; i++) Run_Step();
  // Set in step 0 (counter 0), it fires in the alarm stage of the third step after.
  EXPECT_EQ(g_Log, (std::vector<std::string>{"alarm0 at 3"}));
  EXPECT_EQ(a->GetAlarm(0), -1);

  // An alarm at 1 fires in this step; one at 0 goes to -1 without firing.
  g_Log.clear();
  a->SetAlarm(0, 1);
  Run_Step();
  EXPECT_EQ(g_Log.size(), 1u);
  a->SetAlarm(0, 0);
  Run_Step();
  EXPECT_EQ(g_Log.size(), 1u);
  EXPECT_EQ(a->GetAlarm(0), -1);
}

TEST_F(GameStepTest, AlarmsOnlyCountDownWithTheEvent) {
  Object_Add();
  Object_Lists_Build();
  CInstance* a = Create(0);
  a->SetAlarm(2, 5);
  Run_Step();
  EXPECT_EQ(a->GetAlarm(2), 5);
}

void AnimationEnd(CInstance* self, CInstance*) { Log("animend", self); }

TEST_F(GameStepTest, AnimationAndPreviousPositions) {
  Object_Add();
  AddEvent(0, eEventOther, 7, AnimationEnd);
  Object_Lists_Build();
  CInstance* a = Create(0, 5, 6);
  // Without a sprite (0 frames) the animation ends in every step.
  Run_Step();
  Run_Step();
  EXPECT_EQ(g_Log.size(), 2u);
  a->SetPosition(20, 30);
  a->SetSprite(AddSprite16());  // one frame
  a->m_imageIndex = 0.0f;
  a->m_imageSpeed = 0.5f;
  g_Log.clear();
  Run_Step();
  EXPECT_TRUE(g_Log.empty());
  EXPECT_EQ(a->m_xPrevious, 20.0f);
  EXPECT_EQ(a->m_yPrevious, 30.0f);
  Run_Step();
  EXPECT_EQ(g_Log.size(), 1u);
  EXPECT_EQ(a->m_imageIndex, 0.0f);
}

// Animation ends are looked for only while some object has the event in its
// own table; the answer follows the tables from step to step.
TEST_F(GameStepTest, AnimationEndsFollowTheEventTables) {
  Object_Add();
  Object_Lists_Build();
  Create(0);  // without a sprite the animation ends in every step
  Run_Step();
  EXPECT_TRUE(g_Log.empty());
  AddEvent(0, eEventOther, 7, AnimationEnd);
  Object_Add();  // a change of the tables, as at run time
  Run_Step();
  EXPECT_EQ(g_Log.size(), 1u);
  CObject* const obj = Object_FindById(0);
  CEvent* const event = obj->m_ppEvents[eEventOther][7];
  obj->m_ppEvents[eEventOther][7] = nullptr;
  Event_Release(event);
  g_Log.clear();
  Run_Step();
  EXPECT_TRUE(g_Log.empty());
}

void NoKey(CInstance* self, CInstance*) { Log("nokey", self); }
void NoKeyPress(CInstance* self, CInstance*) { Log("nopress", self); }
void NoKeyRelease(CInstance* self, CInstance*) { Log("norelease", self); }
void NoButton(CInstance* self, CInstance*) { Log("nobutton", self); }

TEST_F(GameStepTest, NoKeyAndNoButtonEventsRunEveryStep) {
  Object_Add();
  AddEvent(0, eEventKeyboard, 0, NoKey);
  AddEvent(0, eEventKeyPress, 0, NoKeyPress);
  AddEvent(0, eEventKeyRelease, 0, NoKeyRelease);
  AddEvent(0, eEventMouse, 3, NoButton);
  Object_Lists_Build();
  CInstance* a = Create(0, 100, 100);  // the mouse stays at (0, 0)
  Run_Step();
  const std::string n = Name(a);
  EXPECT_EQ(g_Log, (std::vector<std::string>{"nokey " + n, "nopress " + n, "norelease " + n}));
  // The local mouse event needs the shape under the mouse.
  a->SetSprite(AddSprite16());
  a->SetPosition(4, 4);
  g_Log.clear();
  Run_Step();
  EXPECT_EQ(g_Log.back(), "nobutton " + n);
}

// --- Motion, outside room and collisions --------------------------------------------------------------

void Outside(CInstance* self, CInstance*) { Log("outside", self); }
void EndOfPath(CInstance* self, CInstance*) { Log("pathend", self); }

TEST_F(GameStepTest, MotionMovesAndOutsideRoomFiresOnLeaving) {
  Object_Add();
  AddEvent(0, eEventOther, 0, Outside);
  Object_Lists_Build();
  m_pRoom->m_width = 640;
  CInstance* a = Create(0, 634, 10);
  Instance_SetSpeed(a, 4.0f);  // direction 0: to the right
  Run_Step();
  EXPECT_EQ(a->m_x, 638.0f);
  EXPECT_TRUE(g_Log.empty());
  Run_Step();  // 642: outside
  Run_Step();  // still outside: no repeat
  EXPECT_EQ(g_Log.size(), 1u);
  a->SetPosition(100, 10);
  Run_Step();
  a->SetPosition(700, 10);
  Run_Step();
  EXPECT_EQ(g_Log.size(), 2u);
}

void OutsideView(CInstance* self, CInstance*) { Log("outsideview", self); }
void BoundaryView(CInstance* self, CInstance*) { Log("boundaryview", self); }

TEST_F(GameStepTest, ViewEventsRunWhileOutsideOrAcrossTheView) {
  Object_Add();
  AddEvent(0, eEventOther, 40, OutsideView);
  AddEvent(0, eEventOther, 50, BoundaryView);
  Object_Lists_Build();
  m_pRoom->m_viewsEnabled = true;
  CView& view = m_pRoom->m_pViews[0];
  view.visible = true;
  view.xview = 0.0f;
  view.yview = 0.0f;
  view.wview = 100.0f;
  view.hview = 100.0f;
  CInstance* a = Create(0, 150, 50);
  Run_Step();
  Run_Step();
  const std::string n = Name(a);
  EXPECT_EQ(g_Log, (std::vector<std::string>{"outsideview " + n, "boundaryview " + n, "outsideview " + n,
                                              "boundaryview " + n}));
  g_Log.clear();
  a->SetPosition(50, 50);
  Run_Step();
  EXPECT_TRUE(g_Log.empty());
  // A box across the view's edge: boundary only.
  a->SetSprite(AddSprite16());
  a->SetPosition(100, 50);
  Run_Step();
  EXPECT_EQ(g_Log, (std::vector<std::string>{"boundaryview " + n}));
  g_Log.clear();
  view.visible = false;
  Run_Step();
  EXPECT_TRUE(g_Log.empty());
}

void Hit(CInstance* self, CInstance* other) { g_Log.push_back("hit " + Name(self) + " by " + Name(other)); }

TEST_F(GameStepTest, SolidInstancesMovingIntoEachOtherStayBack) {
  Object_Add();
  Object_Add();
  AddEvent(0, eEventCollision, 1, Hit);
  AddEvent(1, eEventCollision, 0, Hit);
  Object_Lists_Build();
  const int32_t sprite = AddSprite16();
  CInstance* a = Create(0, 100, 50);
  CInstance* b = Create(1, 120, 50);
  a->SetSprite(sprite);
  b->SetSprite(sprite);
  a->m_solid = true;
  Instance_SetHSpeed(a, 4.0f);
  Instance_SetHSpeed(b, -4.0f);
  Run_Step();
  EXPECT_EQ(g_Log, (std::vector<std::string>{"hit " + Name(a) + " by " + Name(b), "hit " + Name(b) + " by " + Name(a)}));
  EXPECT_EQ(a->m_x, 100.0f);
  EXPECT_EQ(b->m_x, 120.0f);

  // Not solid: the events run and the instances stay where they moved.
  g_Log.clear();
  a->m_solid = false;
  Run_Step();
  EXPECT_EQ(g_Log.size(), 2u);
  EXPECT_EQ(a->m_x, 104.0f);
  EXPECT_EQ(b->m_x, 116.0f);
}

TEST_F(GameStepTest, PathInTheStepRaisesEndOfPath) {
  Object_Add();
  AddEvent(0, eEventOther, 8, EndOfPath);
  Object_Lists_Build();
  const int32_t path = Path_Add();
  Path_Get(path)->SetClosed(false);
  Path_Get(path)->AddPoint(0, 0, 100);
  Path_Get(path)->AddPoint(100, 0, 100);
  CInstance* a = Create(0, 0, 0);
  Instance_StartPath(a, path, false, kPathActionStop, 50.0f, 1.0f, 0.0f);
  Run_Step();
  EXPECT_FLOAT_EQ(a->m_x, 50.0f);
  EXPECT_TRUE(g_Log.empty());
  Run_Step();
  EXPECT_EQ(g_Log.size(), 1u);
  EXPECT_FLOAT_EQ(a->m_x, 100.0f);
  EXPECT_EQ(a->m_pathIndex, -1);
  Path_Free();
}

// --- Asynchronous events -------------------------------------------------------------------------------

double g_SeenAsync = 0;
int32_t g_SeenMapEntries = -1;
void StepReadsAsync(CInstance*, CInstance*) { g_SeenAsync = g_AsyncLoad; }
void HttpEvent(CInstance* self, CInstance*) {
  Log("http", self);
  const CDS_Map* map = DS_Map_Get(g_AsyncLoad);
  g_SeenMapEntries = map != nullptr ? 1 : 0;
  g_SeenAsync = g_AsyncLoad;
  if (self->m_objectIndex == 0) Command_InstanceCreate(0, 0, 0);
}

int32_t Completion(HTTP_REQ_CONTEXT* record, void*, int32_t* mapIndex) {
  *mapIndex = DS_Map_CreateFromPairs(1, "id", double(record->m_ID), nullptr);
  return kAsyncEventHTTP;
}

TEST_F(GameStepTest, CompletedResultIsDeliveredOnceWithItsMap) {
  Object_Add();
  AddEvent(0, eEventOther, kAsyncEventHTTP, HttpEvent);
  AddEvent(0, eEventStep, 0, StepReadsAsync);
  Object_Lists_Build();
  const CInstance* a = Create(0);
  g_SeenAsync = 0;
  Run_Step();
  EXPECT_EQ(g_SeenAsync, -1.0);  // no result: async_load reads -1 in a step event
  EXPECT_TRUE(g_Log.empty());

  new HTTP_REQ_CONTEXT("http://x", 0, Completion, nullptr, nullptr, kHTTPComplete);
  Run_Step();
  // One instance had the event; the one created in the handler did not get it.
  EXPECT_EQ(g_Log, (std::vector<std::string>{"http " + Name(a)}));
  EXPECT_EQ(g_SeenMapEntries, 1);
  const int32_t map = int32_t(g_SeenAsync);
  EXPECT_GE(map, 0);
  EXPECT_EQ(DS_Map_Get(map), nullptr);  // destroyed after the event
  EXPECT_EQ(g_AsyncLoad, -1);
  EXPECT_EQ(HTTP_ListHead(), nullptr);

  g_Log.clear();
  Run_Step();  // delivered once
  EXPECT_TRUE(g_Log.empty());
}

TEST_F(GameStepTest, HostResultArrivesInTheNextStep) {
  Object_Add();
  AddEvent(0, eEventOther, kAsyncEventHTTP, HttpEvent);
  Object_Lists_Build();
  Create(0);
  const HTTP_REQ_CONTEXT* record = new HTTP_REQ_CONTEXT("http://y", 0, Completion, nullptr, nullptr);
  const int32_t id = record->m_ID;
  Run_Step();
  EXPECT_TRUE(g_Log.empty());  // still pending
  // The host completes it on a thread of its own, twice: the second result
  // for the same request is refused.
  int queued[2] = {-1, -1};
  std::thread host([&] {
    for (int& result : queued) {
      char* data = static_cast<char*>(std::malloc(3));
      std::memcpy(data, "abc", 3);
      result = HTTP_QueueResult(id, 200, data, 3, 3, nullptr);
    }
  });
  host.join();
  EXPECT_EQ(queued[0], 1);
  EXPECT_EQ(queued[1], 0);
  Run_Step();
  EXPECT_EQ(g_Log.size(), 1u);
  Run_Step();
  EXPECT_EQ(g_Log.size(), 1u);
}

TEST_F(GameStepTest, OnlyTheAsyncSubtypesOfThisStageAreDispatched) {
  Object_Add();
  for (int32_t subtype : {62, 65, 68}) AddEvent(0, eEventOther, subtype, HttpEvent);
  Object_Lists_Build();
  Create(0);
  Run_DispatchAsyncEvent(65, -1);
  Run_DispatchAsyncEvent(68, -1);
  EXPECT_TRUE(g_Log.empty());
  Run_DispatchAsyncEvent(62, -1);
  EXPECT_EQ(g_Log.size(), 1u);
}

// --- Draw event passes ---------------------------------------------------------------------

void GuiDraw(CInstance* self, CInstance*) { Log("gui", self); }
void GuiDrawDeleting(CInstance* self, CInstance*) {
  Log("gui", self);
  Object_Delete(1);
}

// A draw pass finds each object's event once, inherited ones included; a
// pass for an event no object has performs nothing; an object deleted by an
// event of the pass loses its event for the rest of the pass.
TEST_F(GameStepTest, DrawPassesFindEventsByObject) {
  Object_Add();
  Object_Add();
  Object_Add();
  Object_FindById(1)->m_parentIndex = 0;
  AddEvent(0, eEventDraw, kDrawGUI, GuiDraw);
  for (int32_t object : {0, 1, 2, 1}) Create(object);
  const GR_IntRect rect{0, 0, 100, 100};
  EXPECT_FALSE(Room_PerformDrawEventClear(rect, eEventDraw, kDrawEnd, false));
  EXPECT_TRUE(g_Log.empty());
  auto objects = [] {
    std::vector<std::string> seen;
    for (const std::string& line : g_Log) seen.push_back(line.substr(0, line.find('#')));
    std::sort(seen.begin(), seen.end());
    g_Log.clear();
    return seen;
  };
  EXPECT_TRUE(Room_PerformDrawEventClear(rect, eEventDraw, kDrawGUI, false));
  EXPECT_EQ(objects(), (std::vector<std::string>{"gui o0", "gui o1", "gui o1"}));

  // The first instance of object 1 visited deletes it: the other one no
  // longer finds the event.
  AddEvent(1, eEventDraw, kDrawGUI, GuiDrawDeleting);
  Room_PerformDrawEvent(rect, eEventDraw, kDrawGUI);
  EXPECT_EQ(objects(), (std::vector<std::string>{"gui o0", "gui o1"}));
}

}  // namespace

