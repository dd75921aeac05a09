#include "Files/Step/Run_Step.h"

#include <bit>

#include "Files/Base/RealToInt.h"
#include "Files/Profiler/Profiler.h"
#include "Files/Graphics/Graphics_DebugOverlay.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Room/Room_Window.h"
#include "Files/IO/Input/IO_Main.h"
#include "Files/Networking/Networking_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Change.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Step/Run_Async.h"
#include "Files/Dispatch/Dispatch_EventPass.h"
#include "Files/Step/Run_Main.h"
#include "Files/Step/Run_Region.h"
#include "Files/Step/Run_SaveGame.h"
#include "Files/timeline/TimeLine_Main.h"

namespace {
// The current and previous mouse positions in room coordinates (mouse stage).
int32_t s_StepMouseX = 0;
int32_t s_StepMouseY = 0;
int32_t s_StepMouseXPrevious = 0;
int32_t s_StepMouseYPrevious = 0;

// Profiler marks of the stages (kind 6).
constexpr int32_t kProfileStage = 6;
constexpr int32_t kProfileCollisions = 0;
constexpr int32_t kProfileStep = 4;
constexpr int32_t kProfileMotion = 5;
constexpr int32_t kProfileAlarms = 8;
constexpr int32_t kProfileMouse = 9;
constexpr int32_t kProfileOther = 10;

// Subtypes of the mouse event.
constexpr int32_t kMouseNoButton = 3;
constexpr int32_t kMouseEnter = 10;
constexpr int32_t kMouseLeave = 11;
constexpr int32_t kMouseGlobalPressed = 12;
constexpr int32_t kMouseGlobalReleased = 13;
constexpr int32_t kMouseWheelUp = 60;
constexpr int32_t kMouseWheelDown = 61;

// An ordinary event pass: the event on every visitable instance of the list,
// looked for once per object.
void EventPass(int32_t kind, int32_t subtype) {
  const uint64_t stamp = Instance_TakePassStamp();
  const EventPassRun events(kind, subtype);
  Dispatch_ForEachListed(kind, subtype, stamp, [&](CInstance* inst) { events.Perform(inst); });
}

// Pending changes after a stage; true when the step must end (room change).
bool AfterStage() {
  Room_ApplyPendingChanges();
  return g_Game.newRoom != kNewRoomNone;
}

// The animation stage: previous positions saved, images advanced, animation
// ends raised; tells whether any instance runs a timeline or follows a path.
void AnimateInstances(bool* anyTimeline, bool* anyPath) {
  const EventPassIfAny animationEnd(eEventOther, kOtherAnimationEnd);
  // While no object has the event no code runs in this stage, so the answer
  // holds for the whole stage.
  const bool mayFind = animationEnd.MayFind();
  // Instances that the stage's events create get no event in it.
  const uint64_t stamp = Instance_TakePassStamp();
  bool timeline = false, path = false;
  for (CInstance* inst = g_Instances.pRunList->m_pFirst; inst != nullptr;) {
    CInstance* const next = inst->m_pNext;
    inst->m_xPrevious = inst->m_x;
    inst->m_yPrevious = inst->m_y;
    inst->m_pathPositionPrevious = inst->m_pathPosition;
    inst->m_imageIndex += inst->m_imageSpeed;
    const int32_t frames = inst->GetImageNumber();
    bool wrapped = false;
    if (Real_QuantityToInt32(inst->m_imageIndex) >= frames) {
      inst->m_imageIndex -= float(frames);
      wrapped = true;
    } else if (inst->m_imageIndex < 0.0f) {
      inst->m_imageIndex += float(frames);
      wrapped = true;
    }
    // One destroyed or deactivated by an earlier animation end, or created
    // during this walk, gets none.
    if (wrapped && mayFind && Dispatch_Visitable(inst, stamp)) animationEnd.Perform(inst);
    timeline |= inst->m_timelineRunning;
    path |= inst->m_pathIndex >= 0;
    inst = next;
  }
  if (timeline) *anyTimeline = true;
  if (path) *anyPath = true;
}

// The view rectangle with its edges rounded.
struct ViewRect {
  int32_t left, top, right, bottom;
};

ViewRect ViewRectOf(const CView& view) {
  return {Motion_Round(view.xview), Motion_Round(view.yview), Motion_Round(double(view.xview) + view.wview),
          Motion_Round(double(view.yview) + view.hview)};
}

// Whether the instance has a path, or a speed, friction or gravity other than
// +0 (a -0 counts as motion here: the full tests below treat it as none).
inline bool HasMotion(const CInstance* inst) {
  return inst->m_pathIndex >= 0 || (std::bit_cast<uint32_t>(inst->m_hspeed) | std::bit_cast<uint32_t>(inst->m_vspeed) |
                                    std::bit_cast<uint32_t>(inst->m_friction) | std::bit_cast<uint32_t>(inst->m_gravity)) != 0;
}

void Collide_MoveBack(CInstance* inst) {
  inst->SetPosition(inst->m_xPrevious, inst->m_yPrevious);
  inst->m_pathPosition = inst->m_pathPositionPrevious;
}

void Collide_MoveOn(CInstance* inst) {
  Instance_AdvancePath(inst);
  inst->SetPosition(inst->m_x + inst->m_hspeed, inst->m_y + inst->m_vspeed);
}

// The moments of one step of an instance's timeline. A moment may add or
// clear moments of its own timeline, or delete it: after each one the next is
// found by time in the timeline as it is now, so every moment of the range
// runs once. The range belongs to the timeline as the instance followed it
// when the step began (index, running, position p): nothing more runs once
// the instance is destroyed or deactivated, or a moment gave it another
// timeline, stopped it or moved its position; the instance goes on from there
// in the next step.
bool FollowsTimeline(const CInstance* inst, int32_t index, float p) {
  return Dispatch_InPlay(inst) && inst->m_timelineIndex == index && inst->m_timelineRunning &&
         std::bit_cast<uint32_t>(inst->m_timelinePosition) == std::bit_cast<uint32_t>(p);
}

// Up: the moments whose times lie in [from, until).
void PerformMomentsUp(CInstance* inst, int32_t index, float p, double from, double until) {
  for (double t = from;;) {
    const CTimeLine* const timeline = TimeLine_Get(index);
    if (timeline == nullptr || !FollowsTimeline(inst, index, p)) return;
    const int32_t k = timeline->FindMomentAtOrAfter(t);
    if (k >= timeline->FindMomentAtOrAfter(until)) return;
    // Times are whole numbers: the next moment is at the time after this one.
    t = double(timeline->GetMomentTime(k)) + 1.0;
    TimeLine_PerformMoment(inst, inst, index, k);
  }
}

// Down: from the last moment at or before `from`, while the moment lies above
// the first one at or after `until` as the step began (its time is kept, so
// clearing that moment does not move the end).
void PerformMomentsDown(CInstance* inst, int32_t index, float p, double from, double until) {
  const CTimeLine* const first = TimeLine_Get(index);
  const int32_t stop = first->FindMomentAtOrAfter(until);
  if (stop >= first->GetMomentCount()) return;
  const int32_t stopTime = first->GetMomentTime(stop);
  for (double t = from;;) {
    const CTimeLine* const timeline = TimeLine_Get(index);
    if (timeline == nullptr || !FollowsTimeline(inst, index, p)) return;
    const int32_t k = timeline->FindMomentAtOrBefore(t);
    if (k < 0 || timeline->GetMomentTime(k) <= stopTime) return;
    t = double(timeline->GetMomentTime(k)) - 1.0;
    TimeLine_PerformMoment(inst, inst, index, k);
  }
}

}  // namespace

// --- Stages ---------------------------------------------------------------------------------

void Run_HandleStep(int32_t subtype) {
  const ProfiledSection section(kProfileStage, kProfileStep);
  EventPass(eEventStep, subtype);
}

void Run_HandleTimelines() {
  const uint64_t stamp = Instance_TakePassStamp();
  for (CInstance* inst = g_Instances.pRunList->m_pFirst; inst != nullptr;) {
    CInstance* const next = inst->m_pNext;
    const CTimeLine* timeline = TimeLine_Get(inst->m_timelineIndex);
    if (inst->m_marked || inst->m_deactivated || inst->m_creationStamp > stamp || !inst->m_timelineRunning ||
        timeline == nullptr || timeline->GetMomentCount() == 0) {
      inst = next;
      continue;
    }
    const int32_t index = inst->m_timelineIndex;
    const float p = inst->m_timelinePosition;
    const float v = inst->m_timelineSpeed;
    const float q = inst->m_timelinePrevious;
    if (v > 0.0f) {
      PerformMomentsUp(inst, index, p, p, double(p) + double(v));
    } else if (v < 0.0f) {
      PerformMomentsDown(inst, index, p, p, double(p) + double(v));
    } else {
      PerformMomentsUp(inst, index, p, q, p);
    }
    if (inst->m_timelinePosition == p) inst->m_timelinePosition = p + v;
    inst->m_timelinePrevious = p;
    timeline = TimeLine_Get(inst->m_timelineIndex);
    if (inst->m_timelineLoop && timeline != nullptr && timeline->GetMomentCount() > 0) {
      const float lastTime = float(timeline->GetMomentTime(timeline->GetMomentCount() - 1));
      if (v < 0.0f) {
        if (inst->m_timelinePosition < 0.0f) inst->m_timelinePosition = lastTime;
      } else if (inst->m_timelinePosition > lastTime) {
        inst->m_timelinePosition = 0.0f;
      }
    }
    inst = next;
  }
}

void Run_HandleAlarms() {
  const ProfiledSection section(kProfileStage, kProfileAlarms);
  const uint64_t stamp = Instance_TakePassStamp();
  for (int32_t i = 0; i < kInstanceAlarmCount; i++) {
    const EventPassLookup lookup(eEventAlarm, i);
    Dispatch_ForEachListed(eEventAlarm, i, stamp, [&](CInstance* inst) {
      // The walk keeps the list the pass began with: an event before this
      // instance may have taken the alarm's event from its object (a new
      // parent, its parent deleted). Its alarm then waits for the event to
      // come back rather than reaching 0 with nothing to run.
      int32_t foundIn = 0;
      CEvent* const event = lookup.Find(inst, &foundIn);
      if (event == nullptr) return;
      if (inst->m_alarms[i] >= 0) inst->m_alarms[i]--;
      if (inst->m_alarms[i] == 0) PerformEvent_Found(inst, inst, event, foundIn, eEventAlarm, i);
    });
  }
}

void Run_KeyboardEvent(int32_t key) { EventPass(eEventKeyboard, key); }
void Run_KeyPressEvent(int32_t key) { EventPass(eEventKeyPress, key); }
void Run_KeyReleaseEvent(int32_t key) { EventPass(eEventKeyRelease, key); }

void Run_HandleKeyboard() {
  bool anyDown = false, anyPressed = false, anyReleased = false;
  for (int32_t key = 8; key <= 255; key++) {
    const bool pressed = IO_KeyPressed(key) != 0;
    if (IO_KeyDown(key) != 0 || pressed) {
      anyDown = true;
      Run_KeyboardEvent(key);
    }
    if (pressed) {
      anyPressed = true;
      Run_KeyPressEvent(key);
    }
    if (IO_KeyReleased(key) != 0) {
      anyReleased = true;
      Run_KeyReleaseEvent(key);
    }
  }
  Run_KeyboardEvent(anyDown ? 1 : 0);
  Run_KeyPressEvent(anyPressed ? 1 : 0);
  Run_KeyReleaseEvent(anyReleased ? 1 : 0);
}

void Run_MouseEventLocal(int32_t subtype) {
  const uint64_t stamp = Instance_TakePassStamp();
  const float mx = float(s_StepMouseX), my = float(s_StepMouseY);
  Dispatch_ForEachListed(eEventMouse, subtype, stamp, [&](CInstance* inst) {
    if (Instance_CollidePoint(inst, true, mx, my)) PerformEvent_Instance(inst, inst, eEventMouse, subtype);
  });
}

void Run_MouseEventGlobal(int32_t subtype) { EventPass(eEventMouse, subtype); }

void Run_MouseEnterLeave() {
  const float mx = float(s_StepMouseX), my = float(s_StepMouseY);
  const float px = float(s_StepMouseXPrevious), py = float(s_StepMouseYPrevious);
  uint64_t stamp = Instance_TakePassStamp();
  Dispatch_ForEachListed(eEventMouse, kMouseEnter, stamp, [&](CInstance* inst) {
    if (Instance_CollidePoint(inst, true, mx, my) && !Instance_CollidePoint(inst, true, px, py))
      PerformEvent_Instance(inst, inst, eEventMouse, kMouseEnter);
  });
  stamp = Instance_TakePassStamp();
  Dispatch_ForEachListed(eEventMouse, kMouseLeave, stamp, [&](CInstance* inst) {
    if (Instance_CollidePoint(inst, true, px, py) && !Instance_CollidePoint(inst, true, mx, my))
      PerformEvent_Instance(inst, inst, eEventMouse, kMouseLeave);
  });
}

void Run_HandleMouse() {
  const ProfiledSection section(kProfileStage, kProfileMouse);
  s_StepMouseXPrevious = s_StepMouseX;
  s_StepMouseYPrevious = s_StepMouseY;
  s_StepMouseX = GR_Window_Views_Mouse_Get_X(0);
  s_StepMouseY = GR_Window_Views_Mouse_Get_Y(0);

  bool anyHeld = false;
  for (int32_t button = 1; button <= 3; button++) {
    if (IO_MouseButtonDown(button, 0) != 0 || IO_MouseButtonPressed(button, 0) != 0) {
      anyHeld = true;
      Run_MouseEventLocal(button - 1);
      Run_MouseEventGlobal(49 + button);
    }
  }
  if (!anyHeld) Run_MouseEventLocal(kMouseNoButton);
  for (int32_t button = 1; button <= 3; button++) {
    if (IO_MouseButtonPressed(button, 0) == 0) continue;
    Run_MouseEventLocal(3 + button);
    Run_MouseEventGlobal(kMouseGlobalPressed);
    Run_MouseEventGlobal(52 + button);
  }
  for (int32_t button = 1; button <= 3; button++) {
    if (IO_MouseButtonReleased(button, 0) == 0) continue;
    Run_MouseEventLocal(6 + button);
    Run_MouseEventGlobal(kMouseGlobalReleased);
    Run_MouseEventGlobal(55 + button);
  }
  Run_MouseEnterLeave();
  if (IO_WheelUp(0) != 0) Run_MouseEventGlobal(kMouseWheelUp);
  if (IO_WheelDown(0) != 0) Run_MouseEventGlobal(kMouseWheelDown);
}

int Run_UpdateMotion(bool anyPath) {
  const ProfiledSection section(kProfileStage, kProfileMotion);
  if (g_RunState.pRoom != nullptr && Physics_StepRoomWorld(g_RunState.pRoom->m_pPhysicsWorld, &g_RunState.pRoom->m_Active, Run_RoomSpeed(), anyPath)) return 1;
  const uint64_t stamp = Instance_TakePassStamp();
  for (CInstance* inst = g_Instances.pRunList->m_pFirst; inst != nullptr;) {
    CInstance* const next = inst->m_pNext;
    // Most instances have no friction, gravity, path or speed: such an
    // instance has nothing to do (with no speed its position stays as it is).
    if (!HasMotion(inst)) {
      inst = next;
      continue;
    }
    // Each call is made only when it has something to do (the calls' own tests).
    if (inst->m_friction != 0.0f || inst->m_gravity != 0.0f) Instance_ApplyFrictionGravity(inst);
    // Every instance moves, but one destroyed or deactivated earlier in the
    // step gets no end of path event.
    if (inst->m_pathIndex >= 0 && Instance_AdvancePath(inst) != 0 && Dispatch_Visitable(inst, stamp))
      PerformEvent_Instance(inst, inst, eEventOther, kOtherEndOfPath);
    const float x = inst->m_x + inst->m_hspeed, y = inst->m_y + inst->m_vspeed;
    if (x != inst->m_x || y != inst->m_y) inst->SetPosition(x, y);
    inst = next;
  }
  return 0;
}

void Run_HandleOtherEvents() {
  const ProfiledSection section(kProfileStage, kProfileOther);
  CRoom* const room = g_RunState.pRoom;
  if (room == nullptr) return;
  const float width = float(room->m_width);
  const float height = float(room->m_height);

  // Outside room: raised when the instance leaves, not while it stays out.
  uint64_t stamp = Instance_TakePassStamp();
  Dispatch_ForEachListed(eEventOther, kOtherOutsideRoom, stamp, [&](CInstance* inst) {
    const bool outside = Run_OutsideRegion(inst, 0.0f, 0.0f, width, height);
    const bool wasOutside = inst->m_outsideRoom;
    inst->m_outsideRoom = outside;
    if (outside && !wasOutside) PerformEvent_Instance(inst, inst, eEventOther, kOtherOutsideRoom);
  });

  // Intersect boundary: every step while the box is not wholly inside.
  stamp = Instance_TakePassStamp();
  Dispatch_ForEachListed(eEventOther, kOtherBoundary, stamp, [&](CInstance* inst) {
    if (Run_CrossesRegion(inst, 0.0f, 0.0f, width, height))
      PerformEvent_Instance(inst, inst, eEventOther, kOtherBoundary);
  });

  if (!room->m_viewsEnabled) return;
  // Outside view v and boundary view v, one stamp for all eight views each.
  for (int32_t pass = 0; pass < 2; pass++) {
    stamp = Instance_TakePassStamp();
    for (int32_t v = 0; v < kRoomViews; v++) {
      if (!room->m_pViews[v].visible) continue;
      const ViewRect r = ViewRectOf(room->m_pViews[v]);
      const int32_t subtype = (pass == 0 ? kOtherOutsideView : kOtherBoundaryView) + v;
      Dispatch_ForEachListed(eEventOther, subtype, stamp, [&](CInstance* inst) {
        // The box is compared with the rounded view edges as integers.
        bool hit;
        if (Run_HasShape(inst)) {
          Instance_UpdateBoundingBox(inst);
          const int32_t l = inst->m_bboxLeft, t = inst->m_bboxTop, rr = inst->m_bboxRight, b = inst->m_bboxBottom;
          hit = pass == 0 ? (rr < r.left || l > r.right || b < r.top || t > r.bottom)
                          : (l < r.left || rr > r.right || t < r.top || b > r.bottom);
        } else {
          hit = Run_PointOutside(inst, float(r.left), float(r.top), float(r.right), float(r.bottom));
        }
        if (hit) PerformEvent_Instance(inst, inst, eEventOther, subtype);
      });
    }
  }
}

void Run_HandleCollisions() {
  const ProfiledSection section(kProfileStage, kProfileCollisions);
  // The stage follows the pairs as they were when it began, also when an
  // event rebuilds them (a parent changed): the walk holds them.
  const ObjectListWalk walk;
  int32_t pairCount = 0;
  const ObjectCollisionPair* const pairs = Object_CollisionPairs(&pairCount);
  for (int32_t p = 0; p < pairCount; p++) {
    const CObject* const objectA = Object_FindById(pairs[p].first);
    if (objectA == nullptr || objectA->m_Instances.m_Count == 0) continue;
    // Looked up once: the pair's walk ends as soon as an event removes either
    // object (its instance list is gone with it).
    const CObject* const objectB = Object_FindById(pairs[p].second);
    const uint64_t stamp = Instance_TakePassStamp();
    bool objectGone = false;
    for (SLinkedListNode<CInstance>* na = objectA->m_Instances.m_pFirst; na != nullptr && !objectGone;) {
      SLinkedListNode<CInstance>* const nextA = na->m_pNext;
      CInstance* const a = na->m_pValue;
      if (Dispatch_Visitable(a, stamp)) {
        for (SLinkedListNode<CInstance>* nb = objectB != nullptr ? objectB->m_Instances.m_pFirst : nullptr;
             nb != nullptr;) {
          SLinkedListNode<CInstance>* const nextB = nb->m_pNext;
          CInstance* const b = nb->m_pValue;
          // An event may destroy or deactivate either side: neither then
          // gets a further event of this step.
          if (!Dispatch_Visitable(a, stamp)) break;
          if (Dispatch_Visitable(b, stamp) && Instance_CollideInstance(a, b, true)) {
            if (a->m_solid || b->m_solid) {
              Collide_MoveBack(a);
              Collide_MoveBack(b);
            }
            PerformEvent_Instance(a, b, eEventCollision, b->m_objectIndex);
            if (Dispatch_Visitable(b, stamp)) PerformEvent_Instance(b, a, eEventCollision, a->m_objectIndex);
            if (a->m_solid || b->m_solid) {
              Collide_MoveOn(a);
              Collide_MoveOn(b);
              if (Instance_CollideInstance(a, b, true)) {
                Collide_MoveBack(a);
                Collide_MoveBack(b);
              }
            }
            // Events may delete either object: the next pair follows.
            if (Object_FindById(pairs[p].first) != objectA || Object_FindById(pairs[p].second) != objectB) {
              objectGone = true;
              break;
            }
          }
          nb = nextB;
        }
      }
      na = nextA;
    }
  }
}

// --- The step -------------------------------------------------------------------------------

void Run_Step() {
  // Delta time.
  const int64_t now = Run_Now();
  g_Game.deltaTime = now - g_Game.stepClock;
  g_Game.stepClock = now;

  // A queued game load.
  Run_ProcessQueuedLoad();

  // Input and the host services.
  DebugOverlay_Timing_Push(0xFF00FF00u, "IO&Kivo");
  IO_Update();
  if (g_RunHooks.stepServices != nullptr) g_RunHooks.stepServices();
  DebugOverlay_Timing_Pop();

  DebugOverlay_Timing_Push(0xFF0000FFu, "Update");
  bool anyTimeline = false, anyPath = false;
  AnimateInstances(&anyTimeline, &anyPath);

  // The event stages, from begin step to end step: after each one the pending
  // changes are applied, and the step ends at once when a room change is
  // pending.
  const bool finished = [&] {
    Run_HandleStep(kStepBegin);
    if (AfterStage()) return false;
    // The network poll: its events run at once.
    Network_Poll();
    if (AfterStage()) return false;
    if (anyTimeline) Run_HandleTimelines();
    if (AfterStage()) return false;
    Run_HandleAlarms();
    if (AfterStage()) return false;
    Run_HandleKeyboard();
    if (AfterStage()) return false;
    Run_HandleMouse();
    if (AfterStage()) return false;
    Run_HandleStep(kStepNormal);
    if (AfterStage()) return false;
    // Motion: paths and speeds, or the room's physics world.
    const int physicsMoved = Run_UpdateMotion(anyPath);
    if (AfterStage()) return false;
    // Outside room, boundary and view events.
    Run_HandleOtherEvents();
    if (AfterStage()) return false;
    Run_HandleAsyncEvents();
    if (AfterStage()) return false;
    // Collisions, unless the physics world moved the instances.
    if (physicsMoved == 0) {
      Run_HandleCollisions();
      if (AfterStage()) return false;
    }
    Run_HandleStep(kStepEnd);
    if (AfterStage()) return false;
    return true;
  }();
  if (!finished) {
    DebugOverlay_Timing_Pop();
    return;
  }
  // Particles.
  Particle_UpdateAll();
  DebugOverlay_Timing_Pop();

  // Drawing the room, when drawing is enabled.
  DebugOverlay_Timing_Push(0xFF00FFFFu, "Draw");
  if (g_RunState.pRoom != nullptr) Room_RemoveMarkedInstances(g_RunState.pRoom);
  if (g_Game.drawEventsEnabled != 0) {
    Room_Draw();
    Room_ApplyPendingChanges();
  }
  DebugOverlay_Timing_Pop();

  // The backgrounds scroll and the step is counted.
  DebugOverlay_Timing_Push(0xFF008080u, "Scroll");
  if (g_RunState.pRoom != nullptr) g_RunState.pRoom->ScrollBackgrounds();
  Room_ApplyPendingChanges();
  g_Game.stepCount++;
  DebugOverlay_Timing_Pop();
}
