/*
 * Turns script calls about motion and placement into calls on the instance, command, path and
 * motion-planning code. Each handler checks its argument count, except path_end, which reads none,
 * then converts its arguments and passes the work on; answers come back through Result. The linear
 * and potential planning builtins share Step and PlanPath, picked apart by two flags, while random
 * placement and wrapping are computed here from the size of the room in g_RunState. The table at
 * the end binds script names to handlers, and Function_Motion_Register must add it before scripts
 * can find them.
 */
#include "Files/Function/Function_Motion.h"

#include <cmath>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Fold.h"
#include "Files/Motion/Motion_Planning.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Command/Commands.h"
#include "Files/Step/Run_Main.h"
#include "Files/Step/Run_Region.h"
#include "Files/Support/Support_Random.h"

namespace {

// obj -1 and -2 of the meeting tests name the caller and the other instance.
int32_t MeetingTarget(int32_t target, const CInstance* selfinst, const CInstance* otherinst) {
  // A null instance falls through to the last line, so the caller gets its special value back
  // unchanged instead of an id.
  if (target == kTargetSelf && selfinst != nullptr) return selfinst->m_id;
  if (target == kTargetOther && otherinst != nullptr) return otherinst->m_id;
  return target;
}

// x lies within 0.001 of a multiple of snap (always, for a snap of 0 or less).
bool Aligned(float v, float snap) {
  // Written as a negated test so that a NaN snap also counts as aligned and never reaches the
  // division below.
  if (!(snap > 0.0f)) return true;
  // Measures the distance to the nearest multiple, on either side. With snap 16, 32.0005 rounds to
  // 2 steps, or 32, and the difference of 0.0005 passes; 33 is 1 away and fails.
  return std::fabs(v - float(Motion_Round(double(v) / double(snap))) * snap) < 0.001f;
}

// A random integer in [low, high): none is drawn for an empty range.
bool RandomIn(int32_t low, int32_t high, int32_t snap, float* out) {
  // On this exit out is not written, so callers must test the result before they read the value.
  if (high <= low) return false;
  double v = double(low + Random_Int(high - low));
  // Rounds down to a multiple of snap: 47 with snap 16 gives 2.9375, floored to 2, so 32. The
  // division is done in double; a snap of 0 or less keeps the drawn integer.
  if (snap > 0) v = std::floor(v / snap) * snap;
  *out = float(v);
  return true;
}

// With too few arguments or no caller, nothing changes. Otherwise the direction is applied first
// and the speed second, both replacing what was there, where motion_add combines a vector with the
// present motion.
void F_MotionSet(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 2 || self == nullptr) return;
  Instance_SetDirection(self, Code_GetArgFloat(arg, 0));
  Instance_SetSpeed(self, Code_GetArgFloat(arg, 1));
}

void F_MotionAdd(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 2 || self == nullptr) return;
  Instance_AddMotion(self, Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1));
}

void F_MoveTowardsPoint(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 3) return;
  Command_MoveTowardsPoint(self, Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1), Code_GetArgFloat(arg, 2));
}

void F_MoveBounce(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc >= 1) Command_MoveBounce(self, Code_GetArgFlag(arg, 0), false);
}

// Shares Command_MoveBounce with F_MoveBounce; only the last flag differs, and it selects the
// wider set of instances to bounce against.
void F_MoveBounceAll(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc >= 1) Command_MoveBounce(self, Code_GetArgFlag(arg, 0), true);
}

// Picks its action from the present spot: a free caller is moved into contact, one that already
// overlaps is moved out. Both use the solid-only form, and -1 fills the place where the
// two-argument builtins pass their own second argument.
void F_MoveContact(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 1 || self == nullptr) return;
  const float dir = Code_GetArgFloat(arg, 0);
  if (Command_PlaceFree(self, self->m_x, self->m_y) != 0) {
    Command_MoveContact(self, false, dir, -1.0f);
  } else {
    Command_MoveOutside(self, false, dir, -1.0f);
  }
}

void F_MoveContactSolid(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc >= 2) Command_MoveContact(self, false, Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1));
}

void F_MoveContactAll(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc >= 2) Command_MoveContact(self, true, Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1));
}

void F_MoveOutsideSolid(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc >= 2) Command_MoveOutside(self, false, Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1));
}

void F_MoveOutsideAll(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc >= 2) Command_MoveOutside(self, true, Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1));
}

// Leaving the room by more than margin on one side brings the caller in on
// the other, margin beyond the edge.
void F_MoveWrap(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  // The room supplies the width and height used below, so without a current room the caller stays
  // where it is.
  if (argc < 3 || self == nullptr || g_RunState.pRoom == nullptr) return;
  const float margin = Code_GetArgFloat(arg, 2);
  const float width = float(g_RunState.pRoom->m_width);
  const float height = float(g_RunState.pRoom->m_height);
  float x = self->m_x;
  float y = self->m_y;
  if (Code_GetArgFlag(arg, 0)) {
    // The shift is the room width plus both margins. In a room 640 wide with margin 16, x = -20
    // becomes -20 + 640 + 32 = 652. That is below the 656 limit of the next test, so the two lines
    // can't undo each other. Only one shift is made per call, and an x of exactly -16 stays.
    if (x < -margin) x = x + width + 2.0f * margin;
    if (x > width + margin) x = x - width - 2.0f * margin;
  }
  if (Code_GetArgFlag(arg, 1)) {
    if (y < -margin) y = y + height + 2.0f * margin;
    if (y > height + margin) y = y - height - 2.0f * margin;
  }
  // Runs even when neither axis was wrapped, and then sets the position the caller already has.
  self->SetPosition(x, y);
}

// Leaves the check for a missing caller or room to Motion_MoveRandom.
void F_MoveRandom(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc >= 2) Motion_MoveRandom(self, Code_GetArgQuantityRounded(arg, 0), Code_GetArgQuantityRounded(arg, 1), 100);
}

void F_PlaceFree(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc >= 2) Code_ReturnFlag(Result, Command_PlaceFree(self, Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1)) != 0);
}

void F_PlaceEmpty(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc >= 2) Code_ReturnFlag(Result, Command_PlaceEmpty(self, Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1)) != 0);
}

// The third argument passes through MeetingTarget first, so the collision test receives a real
// instance id for the caller or the other instance whenever that instance exists.
void F_PlaceMeeting(RValue& Result, CInstance* self, CInstance* other, int argc, RValue* arg) {
  if (argc < 3) return;
  const int32_t target = MeetingTarget(Code_GetArgQuantityRounded(arg, 2), self, other);
  Code_ReturnFlag(Result, Command_PlaceMeeting(self, target, Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1)) != 0);
}

void F_InstancePlace(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  // Set before the argument check, so a short call and a search that finds nothing both answer
  // with kTargetNoone.
  Code_ReturnReal(Result, double(kTargetNoone));
  if (argc < 3) return;
  const CInstance* const found =
      Command_InstancePlace(self, Code_GetArgQuantity(arg, 2), Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1));
  if (found != nullptr) Code_ReturnReal(Result, double(found->m_id));
}

void F_PathStart(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 4 || self == nullptr) return;
  // The script order is path, speed, end action, absolute flag, which differs from the parameter
  // order here. The flag is also inverted: a script value of true arrives as false.
  Instance_StartPath(self, Code_GetArgQuantityRounded(arg, 0), !Code_GetArgFlag(arg, 3), Code_GetArgQuantityRounded(arg, 2),
                     Code_GetArgFloat(arg, 1), 1.0f, 0.0f);
}

// The motion-planning steps: (x, y, stepsize, checkall or obj).
void Step(RValue& Result, CInstance* self, int argc, RValue* arg, bool potential, bool object) {
  if (argc < 4 || self == nullptr) return;
  // In the object form the fourth argument is the target and checkAll is forced on. In the plain
  // form the target is everything and the fourth argument is the checkAll flag itself.
  const int32_t target = object ? Code_GetArgQuantityRounded(arg, 3) : kTargetAll;
  const bool checkAll = object || Code_GetArgFlag(arg, 3);
  const float x = Code_GetArgFloat(arg, 0);
  const float y = Code_GetArgFloat(arg, 1);
  const float step = Code_GetArgFloat(arg, 2);
  const int done = potential ? MotionPlanning_PotentialStep(self, target, checkAll, x, y, step)
                             : MotionPlanning_LinearStep(self, target, checkAll, x, y, step);
  Code_ReturnReal(Result, double(done));
}

void F_MpLinearStep(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Step(Result, self, argc, arg, false, false);
}
void F_MpLinearStepObject(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Step(Result, self, argc, arg, false, true);
}
void F_MpPotentialStep(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Step(Result, self, argc, arg, true, false);
}
void F_MpPotentialStepObject(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Step(Result, self, argc, arg, true, true);
}

void F_MpPotentialSettings(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 4) return;
  MotionPlanning_SetSettings(Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1), Code_GetArgFloat(arg, 2),
                             Code_GetArgFlag(arg, 3));
}

// The motion-planning paths: (path, xgoal, ygoal, stepsize, [factor,] checkall or obj).
void PlanPath(RValue& Result, CInstance* self, int argc, RValue* arg, bool potential, bool object) {
  // Index of the final argument. The potential form has its factor at index 4, which moves the
  // last one to 5, so it needs six arguments where the linear form needs five.
  const int last = potential ? 5 : 4;
  if (argc < last + 1 || self == nullptr) return;
  CPath* const path = Path_Get(Code_GetArgQuantityRounded(arg, 0));
  // The planners receive the path object itself, so a missing path must be caught before they run.
  // The error is raised and Result is left as it was.
  if (path == nullptr) {
    Code_RuntimeError("Trying to assign to a non-existing path.", false);
    return;
  }
  // The same choice as in Step, read from the last argument instead of a fixed index.
  const int32_t target = object ? Code_GetArgQuantityRounded(arg, last) : kTargetAll;
  const bool checkAll = object || Code_GetArgFlag(arg, last);
  const float x = Code_GetArgFloat(arg, 1);
  const float y = Code_GetArgFloat(arg, 2);
  const float step = Code_GetArgFloat(arg, 3);
  const int done =
      potential ? MotionPlanning_PotentialPath(path, self, target, checkAll, x, y, step, Code_GetArgFloat(arg, 4))
                : MotionPlanning_LinearPath(path, self, target, checkAll, x, y, step);
  Code_ReturnReal(Result, double(done));
}

void F_MpLinearPath(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  PlanPath(Result, self, argc, arg, false, false);
}
void F_MpLinearPathObject(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  PlanPath(Result, self, argc, arg, false, true);
}
void F_MpPotentialPath(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  PlanPath(Result, self, argc, arg, true, false);
}
void F_MpPotentialPathObject(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  PlanPath(Result, self, argc, arg, true, true);
}

}  // namespace

void Motion_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap, int32_t tries) {
  if (self == nullptr || g_RunState.pRoom == nullptr) return;
  // Without a shape the origin itself is kept inside the room, from 0 up to but not including the
  // width and height.
  int32_t xLow = 0, xHigh = g_RunState.pRoom->m_width;
  int32_t yLow = 0, yHigh = g_RunState.pRoom->m_height;
  if (Run_HasShape(self)) {
    // The offsets below are taken from the box edges, so the box must match the present position
    // before they are read.
    Instance_UpdateBoundingBox(self);
    // Limits the origin so that the whole box fits. For x = 100, a box from 84 to 115 and a room
    // 640 wide, xLow is 16 and xHigh is 640 + 100 - 115 = 625. The largest draw is then 624, which
    // puts the right edge at 639.
    xLow = Motion_Round(double(self->m_x) - self->m_bboxLeft);
    xHigh = Motion_Round(double(g_RunState.pRoom->m_width) + self->m_x - self->m_bboxRight);
    yLow = Motion_Round(double(self->m_y) - self->m_bboxTop);
    yHigh = Motion_Round(double(g_RunState.pRoom->m_height) + self->m_y - self->m_bboxBottom);
  }
  for (int32_t i = 0; i < tries; i++) {
    float x, y;
    // An empty range on either axis, such as a box wider than the room, ends the search with the
    // caller unmoved. x is drawn before y, an order that affects the random sequence.
    if (!RandomIn(xLow, xHigh, hsnap, &x) || !RandomIn(yLow, yHigh, vsnap, &y)) return;
    // The spot is tested before the caller is moved, so if all tries fail it keeps its old
    // position.
    if (Command_PlaceFree(self, x, y) != 0) {
      self->SetPosition(x, y);
      return;
    }
  }
}

void F_PlaceSnapped(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 2 || self == nullptr) return;
  // Both axes must be aligned, each against its own snap value.
  Code_ReturnFlag(Result, Aligned(self->m_x, Code_GetArgFloat(arg, 0)) && Aligned(self->m_y, Code_GetArgFloat(arg, 1)));
}

void F_MoveSnap(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc >= 2) Command_MoveSnap(self, Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1));
}

void F_PathEnd(RValue&, CInstance* self, CInstance*, int, RValue*) {
  // Ends the path by starting path -1 with speed 0, through the same call path_start uses.
  if (self != nullptr) Instance_StartPath(self, -1, true, 0, 0.0f, 1.0f, 0.0f);
}

// Each row gives the script name, the handler and the argument count. The count equals the minimum
// the handler checks for, so change both together. move_bounce and move_bounce_solid share one
// handler.
static const BuiltinRecord g_MotionFunctions[] = {
    {"motion_set", F_MotionSet, 2},
    {"motion_add", F_MotionAdd, 2},
    {"move_towards_point", F_MoveTowardsPoint, 3},
    {"move_bounce", F_MoveBounce, 1},
    {"move_bounce_solid", F_MoveBounce, 1},
    {"move_bounce_all", F_MoveBounceAll, 1},
    {"move_contact", F_MoveContact, 1},
    {"move_contact_solid", F_MoveContactSolid, 2},
    {"move_contact_all", F_MoveContactAll, 2},
    {"move_outside_solid", F_MoveOutsideSolid, 2},
    {"move_outside_all", F_MoveOutsideAll, 2},
    {"move_wrap", F_MoveWrap, 3},
    {"move_random", F_MoveRandom, 2},
    {"move_snap", F_MoveSnap, 2},
    {"place_snapped", F_PlaceSnapped, 2},
    {"place_free", F_PlaceFree, 2},
    {"place_empty", F_PlaceEmpty, 2},
    {"place_meeting", F_PlaceMeeting, 3},
    {"instance_place", F_InstancePlace, 3},
    {"path_start", F_PathStart, 4},
    {"path_end", F_PathEnd, 0},
    {"mp_linear_step", F_MpLinearStep, 4},
    {"mp_linear_step_object", F_MpLinearStepObject, 4},
    {"mp_potential_step", F_MpPotentialStep, 4},
    {"mp_potential_step_object", F_MpPotentialStepObject, 4},
    {"mp_potential_settings", F_MpPotentialSettings, 4},
    {"mp_linear_path", F_MpLinearPath, 5},
    {"mp_linear_path_object", F_MpLinearPathObject, 5},
    {"mp_potential_path", F_MpPotentialPath, 6},
    {"mp_potential_path_object", F_MpPotentialPathObject, 6},
};
void Function_Motion_Register() { Code_Function_AddTable(g_MotionFunctions); }
