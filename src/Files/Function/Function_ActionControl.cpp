// The drag-and-drop actions that move the caller, create, change and destroy
// instances, drive alarms and timelines, change rooms, end, restart, save and
// load the game, run scripts and test conditions. The caller is self; the
// actions that honour the relative flag take a position from the caller's and
// add a value to the current value of what they set.
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_CheckArguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Event.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Motion.h"
#include "Files/Function/Function_Room.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/IO/Input/IO_Main.h"
#include "Files/Motion/Motion_Planning.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Command/Commands.h"
#include "Files/Step/Run_Main.h"
#include "Files/Step/Run_SaveGame.h"
#include "Files/Code/Script_Main.h"
#include "Files/Support/Support_Random.h"
#include "Files/Support/Support_String.h"
#include "Memory/MemoryManager.h"

namespace {

// The values an action passes to a script (a0 to a4).
constexpr int kActionScriptArguments = 5;
// The tries of action_move_random (move_random takes 100).
constexpr int32_t kActionMoveRandomTries = 99;

// A value argument, added to current while the relative flag is set.
float RelativeValue(const RValue* arg, int index, float current) {
  const float value = Code_GetArgFloat(arg, index);
  // With current 4 and an argument of -1.5 the result is 2.5 while the flag is set, and -1.5
  // otherwise.
  return Action_IsRelative() ? current + value : value;
}

// A point argument (x at index, y after it), taken from the caller's position
// while the relative flag is set.
void RelativePoint(const CInstance* self, const RValue* arg, int index, float* x, float* y) {
  *x = Code_GetArgFloat(arg, index);
  *y = Code_GetArgFloat(arg, index + 1);
  // Without a caller the point stays absolute, which the create and kill-position actions rely on
  // because they do not test self. For a caller at (100, 50), the arguments (16, -8) give (116,
  // 42).
  if (Action_IsRelative() && self != nullptr) {
    *x = self->m_x + *x;
    *y = self->m_y + *y;
  }
}

// --- Movement ----------------------------------------------------------------------

void F_ActionSetRelative(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // The flag is shared by all instances and is not reset after an action, so it holds for every
  // later action until this is called again.
  if (argc >= 1) Action_SetRelative(Code_GetArgReal(arg, 0) >= 0.5);
}

// The pattern is a 3 x 3 grid from the bottom row up, each row left to right;
// a random cell holding '1' gives the direction, the middle one stops.
void F_ActionMove(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 2 || self == nullptr) return;
  // Indexed by the cell's place in the pattern: "000000010" has its '1' at index 7, in the top
  // row, which gives 90. The 0 at index 4 is only a filler, since that cell stops the caller.
  static constexpr float kDirections[9] = {225.0f, 270.0f, 315.0f, 180.0f, 0.0f, 0.0f, 135.0f, 90.0f, 45.0f};
  const char* const pattern = RValue_Kind(&arg[0]) == VALUE_STRING ? arg[0].pString : nullptr;
  // Exactly nine characters are needed so that each index from 0 to 8 reads a real cell of the
  // pattern.
  if (pattern == nullptr || std::strlen(pattern) != 9) {
    Code_RuntimeError("Wrong argument to action_move().", false);
    return;
  }
  // Without a '1' the draw below would never end, so an empty pattern leaves the caller's motion
  // as it is.
  if (std::strchr(pattern, '1') == nullptr) return;
  Instance_SetSpeed(self, RelativeValue(arg, 1, self->m_speed));
  int32_t cell;
  do {
    cell = Random_Int(9);
  } while (pattern[cell] != '1');
  Instance_SetDirection(self, kDirections[cell]);
  // This must come after the speed was set above, since the middle cell overrides the speed
  // argument, relative or not.
  if (cell == 4) Instance_SetSpeed(self, 0.0f);
}

// While the flag is set, direction and speed go to Instance_AddMotion together as one motion; they
// are not added separately to the caller's own direction and speed. Otherwise both replace the
// current values.
void F_ActionSetMotion(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 2 || self == nullptr) return;
  const float direction = Code_GetArgFloat(arg, 0);
  const float speed = Code_GetArgFloat(arg, 1);
  if (Action_IsRelative()) {
    Instance_AddMotion(self, direction, speed);
  } else {
    Instance_SetDirection(self, direction);
    Instance_SetSpeed(self, speed);
  }
}

void F_ActionSetHSpeed(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc >= 1 && self != nullptr) Instance_SetHSpeed(self, RelativeValue(arg, 0, self->m_hspeed));
}

void F_ActionSetVSpeed(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc >= 1 && self != nullptr) Instance_SetVSpeed(self, RelativeValue(arg, 0, self->m_vspeed));
}

// Both values follow the relative flag and are written straight to the fields. The direction is
// not brought back into a circle: 270 plus a relative 180 is stored as 450.
void F_ActionSetGravity(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 2 || self == nullptr) return;
  self->m_gravityDirection = RelativeValue(arg, 0, self->m_gravityDirection);
  self->m_gravity = RelativeValue(arg, 1, self->m_gravity);
}

void F_ActionSetFriction(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc >= 1 && self != nullptr) self->m_friction = RelativeValue(arg, 0, self->m_friction);
}

// Only the target point follows the relative flag; the speed argument is used as given.
void F_ActionMovePoint(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 3 || self == nullptr) return;
  float x, y;
  RelativePoint(self, arg, 0, &x, &y);
  Command_MoveTowardsPoint(self, x, y, Code_GetArgFloat(arg, 2));
}

void F_ActionMoveTo(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 2 || self == nullptr) return;
  float x, y;
  RelativePoint(self, arg, 0, &x, &y);
  self->SetPosition(x, y);
}

// Goes back to the stored start position whatever the relative flag says.
void F_ActionMoveStart(RValue&, CInstance* self, CInstance*, int, RValue*) {
  if (self != nullptr) self->SetPosition(self->m_xStart, self->m_yStart);
}

void F_ActionMoveRandom(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc >= 2)
    Motion_MoveRandom(self, Code_GetArgQuantityRounded(arg, 0), Code_GetArgQuantityRounded(arg, 1), kActionMoveRandomTries);
}

// 0 horizontal, 1 vertical, 2 both.
void F_ActionWrap(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 1 || self == nullptr) return;
  const int32_t direction = Code_GetArgQuantityRounded(arg, 0);
  // Each axis is tested on its own, so 2 turns both on, while a number outside 0 to 2 passes false
  // for both.
  Command_MoveWrap(self, direction == 0 || direction == 2, direction == 1 || direction == 2);
}

// The sign is turned whatever the relative flag says: a horizontal speed of 3 becomes -3, and a
// second call brings it back.
void F_ActionReverseXDir(RValue&, CInstance* self, CInstance*, int, RValue*) {
  if (self != nullptr) Instance_SetHSpeed(self, -self->m_hspeed);
}

void F_ActionReverseYDir(RValue&, CInstance* self, CInstance*, int, RValue*) {
  if (self != nullptr) Instance_SetVSpeed(self, -self->m_vspeed);
}

void F_ActionMoveContact(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 3 || self == nullptr) return;
  // The order changes on the way: the script's third argument, a flag, goes first, followed by its
  // first two.
  Command_MoveContact(self, Code_GetArgFlag(arg, 2), Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1));
}

// Against every instance only for exactly 1; any other value means the solid ones.
void F_ActionBounce(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 2 || self == nullptr) return;
  Command_MoveBounce(self, Code_GetArgFlag(arg, 0), Code_GetArgReal(arg, 1) == 1.0);
}

// (path, speed, end action, absolute), as path_start.
void F_ActionPath(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 4 || self == nullptr) return;
  // The script's last argument says absolute and is negated for the call. The end action and the
  // speed also change places, so keep both orders in view when editing this.
  Instance_StartPath(self, Code_GetArgQuantityRounded(arg, 0), !Code_GetArgFlag(arg, 3), Code_GetArgQuantityRounded(arg, 2),
                     Code_GetArgFloat(arg, 1), 1.0f, 0.0f);
}

void F_ActionPathPosition(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  // While the flag is set, a position of 0.25 and an argument of 0.5 ask for 0.75; the setter
  // receives the sum, not the difference.
  if (argc >= 1 && self != nullptr) self->SetPathPosition(RelativeValue(arg, 0, self->m_pathPosition));
}

void F_ActionPathSpeed(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc >= 1 && self != nullptr) self->SetPathSpeed(RelativeValue(arg, 0, self->m_pathSpeed));
}

// (x, y, stepsize, checkall): one step towards the (relative) goal.
void PlanningStep(CInstance* self, int argc, const RValue* arg, bool potential) {
  if (argc < 4 || self == nullptr) return;
  float x, y;
  RelativePoint(self, arg, 0, &x, &y);
  const float step = Code_GetArgFloat(arg, 2);
  const bool checkAll = Code_GetArgFlag(arg, 3);
  if (potential) {
    MotionPlanning_PotentialStep(self, kTargetAll, checkAll, x, y, step);
  } else {
    MotionPlanning_LinearStep(self, kTargetAll, checkAll, x, y, step);
  }
}

void F_ActionLinearStep(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  PlanningStep(self, argc, arg, false);
}

void F_ActionPotentialStep(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  PlanningStep(self, argc, arg, true);
}

// --- Instances ---------------------------------------------------------------------

void F_ActionKillObject(RValue&, CInstance* self, CInstance*, int, RValue*) { Command_InstanceDestroy(self); }

// The object comes first, so the point starts at argument 1. A call without a caller still creates
// the instance, at the absolute point.
void F_ActionCreateObject(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 3) return;
  float x, y;
  RelativePoint(self, arg, 1, &x, &y);
  Command_InstanceCreate(Code_GetArgQuantity(arg, 0), x, y);
}

void F_ActionCreateObjectMotion(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 5) return;
  float x, y;
  RelativePoint(self, arg, 1, &x, &y);
  // Only the point is relative; the last two arguments are passed on unchanged even while the flag
  // is set.
  Command_InstanceCreateMoving(Code_GetArgQuantity(arg, 0), x, y, Code_GetArgFloat(arg, 3), Code_GetArgFloat(arg, 4));
}

// An instance of one of four objects, drawn at random among those that exist.
void F_ActionCreateObjectRandom(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 6) return;
  int32_t objects[4];
  bool any = false;
  for (int i = 0; i < 4; i++) {
    objects[i] = Code_GetArgQuantity(arg, i);
    // Notes whether at least one of the four exists; all four are still read, because the draw
    // below picks from the whole array.
    any = any || Object_Exists(objects[i]) != 0;
  }
  // With no existing object the loop below could never finish, so nothing is created.
  if (!any) return;
  int32_t object;
  do {
    // A missing object is drawn again. An object named twice holds two of the four places, so it
    // has more ways to be picked than one named once.
    object = objects[Random_Int(4)];
  } while (Object_Exists(object) == 0);
  float x, y;
  RelativePoint(self, arg, 4, &x, &y);
  Command_InstanceCreate(object, x, y);
}

// Works on a point and not on the caller, so self serves only as the base of a relative position
// and may be null.
void F_ActionKillPosition(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  float x, y;
  RelativePoint(self, arg, 0, &x, &y);
  Command_PositionDestroy(x, y);
}

// --- Alarms and timelines ----------------------------------------------------------

// A relative value is added to a running alarm; an alarm at -1 takes the value.
void F_ActionSetAlarm(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 2 || self == nullptr) return;
  const int32_t value = Code_GetArgQuantityRounded(arg, 0);
  const int32_t alarm = Code_GetArgQuantityRounded(arg, 1);
  const int32_t counter = self->GetAlarm(alarm);
  // A counter of 10 and a relative 5 give 15, but a counter of -1 gives 5 and not 4, so an idle
  // alarm gets the full delay. A counter of 0 still counts as running here.
  self->SetAlarm(alarm, Action_IsRelative() && counter >= 0 ? counter + value : value);
}

// The position is absolute even while the relative flag is set. The timeline is started at once,
// and its speed and loop setting keep their earlier values.
void F_ActionSetTimeline(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 2 || self == nullptr) return;
  self->m_timelineIndex = Code_GetArgQuantityRounded(arg, 0);
  self->m_timelinePosition = float(Code_GetArgQuantityRounded(arg, 1));
  self->m_timelineRunning = true;
}

void F_ActionSetTimelinePosition(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 1 || self == nullptr) return;
  // The argument is rounded but the stored position is not: a relative 3 on 12.5 gives 15.5.
  // Whether the timeline runs does not change.
  const float position = float(Code_GetArgQuantityRounded(arg, 0));
  self->m_timelinePosition = Action_IsRelative() ? self->m_timelinePosition + position : position;
}

void F_ActionSetTimelineSpeed(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc >= 1 && self != nullptr) self->m_timelineSpeed = RelativeValue(arg, 0, self->m_timelineSpeed);
}

// (timeline, position, start, loop): start 0 runs it at once, loop 1 repeats it.
void F_ActionTimelineSet(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 4 || self == nullptr) return;
  self->m_timelineIndex = Code_GetArgQuantityRounded(arg, 0);
  self->m_timelinePosition = float(Code_GetArgQuantityRounded(arg, 1));
  // Both flags are written on each call, so a start value other than 0 also halts a timeline that
  // was running, and a loop value other than 1 ends its repeating.
  self->m_timelineRunning = Code_GetArgQuantityRounded(arg, 2) == 0;
  self->m_timelineLoop = Code_GetArgQuantityRounded(arg, 3) == 1;
}

// Goes on from the stored position, so it resumes after a pause and begins at 0 after a stop.
void F_ActionTimelineStart(RValue&, CInstance* self, CInstance*, int, RValue*) {
  if (self != nullptr) self->m_timelineRunning = true;
}

void F_ActionTimelinePause(RValue&, CInstance* self, CInstance*, int, RValue*) {
  if (self != nullptr) self->m_timelineRunning = false;
}

// Unlike a pause, this also rewinds to 0. The timeline index is kept, so a later start runs the
// same timeline again.
void F_ActionTimelineStop(RValue&, CInstance* self, CInstance*, int, RValue*) {
  if (self == nullptr) return;
  self->m_timelineRunning = false;
  self->m_timelinePosition = 0.0f;
}

// --- Rooms and game ----------------------------------------------------------------
// The room actions take a transition argument that changes nothing.

void F_ActionAnotherRoom(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc >= 1) Command_RoomGoto(Code_GetArgQuantityRounded(arg, 0));
}

void F_ActionCurrentRoom(RValue&, CInstance*, CInstance*, int, RValue*) { Command_RoomRestart(); }

void F_ActionNextRoom(RValue&, CInstance*, CInstance*, int, RValue*) { Command_RoomGotoNext(); }

void F_ActionPreviousRoom(RValue&, CInstance*, CInstance*, int, RValue*) { Command_RoomGotoPrevious(); }

void F_ActionIfPreviousRoom(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  // Tells whether a room comes before the current one by comparing it with the first. Where the
  // first and last room are the same, this test and the one for the next room both answer no.
  Code_ReturnFlag(Result, g_Game.currentRoom != Room_First());
}

void F_ActionIfNextRoom(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnFlag(Result, g_Game.currentRoom != Room_Last());
}

void F_ActionSaveGame(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // An argument that is not a string is passed over without an error, and no game is saved.
  if (argc >= 1 && RValue_Kind(&arg[0]) == VALUE_STRING) Run_SaveGame(Code_GetArgString(arg, 0));
}

void F_ActionLoadGame(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc >= 1 && RValue_Kind(&arg[0]) == VALUE_STRING) Run_LoadGame(Code_GetArgString(arg, 0));
}

// (milliseconds, redraw): with redraw the room is drawn and shown first.
void F_ActionSleep(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  // Drawing and showing come before the wait, so the fresh picture is what stays on screen during
  // it.
  if (Code_GetArgFlag(arg, 1)) {
    Room_Draw();
    GR_Show_Frame();
  }
  // Misc_Sleep is given a thousand times the argument, so 250 is passed on as 250000. The product
  // is formed as a real and rounded afterwards, which keeps fractions such as 0.5, passed as 500.
  Misc_Sleep(Real_QuantityRoundToInt32(Code_GetArgReal(arg, 0) * 1000.0));
}

// --- Tests and control -------------------------------------------------------------

void F_ActionIf(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  // Whatever Result held is released before the copy overwrites it. The argument is passed through
  // with its own kind, not turned into a yes or no.
  RValue_Free(&Result);
  RValue_Copy(&Result, &arg[0]);
}

void F_ActionIfVariable(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The code is the last argument: 3 and 5 with code 1 give a difference of -2 and so true. A pair
  // that cannot be compared reports its error and answers false.
  if (argc >= 3) Code_ReturnFlag(Result, Action_CompareValues(arg[0], arg[1], Code_GetArgQuantityRounded(arg, 2)));
}

// Asks nothing: the answer is always no.
void F_ActionIfQuestion(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnFlag(Result, false);
  IO_Clear();
}

// One chance in sides.
void F_ActionIfDice(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const double sides = Code_GetArgReal(arg, 0);
  // Scaling by 1000 lets sides have a fraction: 6 draws from 6000 and succeeds up to 1000, about
  // one in six, and 2.5 draws from 2500, about two in five. At 1 or less the answer is yes and no
  // random number is drawn.
  Code_ReturnFlag(Result, sides <= 1.0 || Random_Int(Real_QuantityRoundToInt32(sides * 1000.0)) <= 1000);
}

// 1 left, 2 right, 3 middle: held or released in this step; anything else:
// no button held.
void F_ActionIfMouse(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  const int32_t button = Code_GetArgQuantityRounded(arg, 0);
  if (button >= 1 && button <= 3) {
    // The release is tested too, so a click that has already ended in this step still counts.
    Code_ReturnFlag(Result, IO_MouseButtonDown(button, 0) != 0 || IO_MouseButtonReleased(button, 0) != 0);
  } else {
    Code_ReturnFlag(Result, IO_GetMouseButton(0) == 0);
  }
}

// Free of solid instances (objects 0) or of every instance at the relative point.
bool PlaceIsEmpty(CInstance* self, const RValue* arg) {
  float x, y;
  RelativePoint(self, arg, 0, &x, &y);
  // The third argument chooses the test: 0 asks Command_PlaceFree, and every other number asks
  // Command_PlaceEmpty.
  return Code_GetArgQuantityRounded(arg, 2) == 0 ? Command_PlaceFree(self, x, y) != 0 : Command_PlaceEmpty(self, x, y) != 0;
}

void F_ActionIfEmpty(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc >= 3 && self != nullptr) Code_ReturnFlag(Result, PlaceIsEmpty(self, arg));
}

void F_ActionIfCollision(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  // The exact opposite of action_if_empty for the same arguments. With too few arguments or no
  // caller, neither of the two writes Result, so the opposite does not hold there.
  if (argc >= 3 && self != nullptr) Code_ReturnFlag(Result, !PlaceIsEmpty(self, arg));
}

void F_ActionIfObject(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 3 || self == nullptr) return;
  float x, y;
  // The object is argument 0 here, so the point starts at 1, unlike the two tests above.
  RelativePoint(self, arg, 1, &x, &y);
  Code_ReturnFlag(Result, Command_InstancePlace(self, Code_GetArgQuantityRounded(arg, 0), x, y) != nullptr);
}

// (obj, number, code): code 1 fewer, 2 more, any other exactly that many.
// self and other count none.
void F_ActionIfNumber(RValue& Result, CInstance* self, CInstance* other, int argc, RValue* arg) {
  if (argc < 3) return;
  double count = 0.0;
  const int32_t object = Code_GetArgQuantityRounded(arg, 0);
  // For these two targets count stays 0 and the instance counter is not called, so "equal to 0" is
  // true for them.
  if (object != kTargetSelf && object != kTargetOther) {
    RValue counted{};
    Code_ReturnReal(counted, 0.0);
    RValue target{};
    Code_ReturnReal(target, double(object));
    // Calls the builtin's own routine so that both count alike. It takes its argument as a value,
    // hence the wrapped target, and counted starts as real 0 for its answer.
    F_InstanceNumber(counted, self, other, 1, &target);
    count = RValue_AsReal(&counted);
  }
  // The number is not rounded: a count of 2 is fewer than 2.5, and no whole count equals it.
  const double number = Code_GetArgReal(arg, 1);
  switch (Code_GetArgQuantityRounded(arg, 2)) {
    case 1: Code_ReturnFlag(Result, count < number); break;
    case 2: Code_ReturnFlag(Result, count > number); break;
    default: Code_ReturnFlag(Result, count == number); break;
  }
}

// (script, a0 .. a4): the script's result; an index without a script runs
// nothing and gives 0.
void F_ActionExecuteScript(RValue& Result, CInstance* self, CInstance* other, int argc, RValue* arg) {
  if (argc < 1) return;
  const int32_t index = Code_GetArgQuantityRounded(arg, 0);
  if (Script_Exists(index) == 0) return;
  int passed = argc - 1;
  // The script's index is not passed on, so an argc of 3 hands over two values; anything past a4
  // is dropped.
  if (passed > kActionScriptArguments) passed = kActionScriptArguments;
  RValue value{};
  Code_ReturnReal(value, 0.0);
  // A failed run that left an error text is reported here as not fatal, and the error mark is
  // cleared after the report. The code below still runs, so Result gets whatever value holds,
  // which is 0 if the script set nothing.
  if (Script_Run(index, self, other, passed, arg + 1, &value) == 0 && g_ErrorState.pLastCodeError != nullptr) {
    Code_RuntimeError(g_ErrorState.pLastCodeError, false);
    g_ErrorState.codeError = 0;
  }
  // Result is released before it is overwritten, and the local value is freed last because the
  // copy is taken from it.
  RValue_Free(&Result);
  RValue_Copy(&Result, &value);
  RValue_Free(&value);
}

// A real as "%e", a string with '#' as line breaks, to the console.
void F_ActionMessage(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 1) return;
  if (Builtin_IsNumber(&arg[0])) {
    char number[64];
    // 1234.5 is printed as 1.234500e+03. The longest finite result of "%e" for a double is 14
    // characters, so the buffer is large enough.
    std::snprintf(number, sizeof number, "%e", RValue_AsReal(&arg[0]));
    Console_PrintMessage(number);
  } else {
    // A string without text, or a value that is neither number nor string, prints an empty
    // message.
    const char* const text = RValue_Kind(&arg[0]) == VALUE_STRING && arg[0].pString != nullptr ? arg[0].pString : "";
    // The conversion rewrites its text in place, so it works on a copy and the script's own string
    // keeps its '#'. The copy belongs to this function and is freed after printing.
    char* const message = MemoryManager_StrDup(text, __FILE__, __LINE__);
    Misc_ConvertHashNewlines(message);
    Console_PrintMessage(message);
    MemoryManager::Free(message);
  }
  IO_Clear();
  // The answer is true for every kind of message; only a call without arguments leaves Result
  // unset.
  Code_ReturnFlag(Result, true);
}

void F_ActionShowInfo(RValue&, CInstance*, CInstance*, int, RValue*) { IO_Clear(); }

// The system's order; the names that share a builtin's routine are
// registered to that very routine.
const BuiltinRecord g_ActionControlFunctions[] = {
    {"action_set_relative", F_ActionSetRelative, 1},
    {"action_move", F_ActionMove, 2},
    {"action_set_motion", F_ActionSetMotion, 2},
    {"action_set_hspeed", F_ActionSetHSpeed, 1},
    {"action_set_vspeed", F_ActionSetVSpeed, 1},
    {"action_set_gravity", F_ActionSetGravity, 2},
    {"action_set_friction", F_ActionSetFriction, 1},
    {"action_move_point", F_ActionMovePoint, 3},
    {"action_move_to", F_ActionMoveTo, 2},
    {"action_move_start", F_ActionMoveStart, 0},
    {"action_move_random", F_ActionMoveRandom, 2},
    {"action_snap", F_MoveSnap, 2},
    {"action_wrap", F_ActionWrap, 1},
    {"action_reverse_xdir", F_ActionReverseXDir, 0},
    {"action_reverse_ydir", F_ActionReverseYDir, 0},
    {"action_move_contact", F_ActionMoveContact, 3},
    {"action_bounce", F_ActionBounce, 2},
    {"action_path", F_ActionPath, 4},
    {"action_path_end", F_PathEnd, 0},
    {"action_path_position", F_ActionPathPosition, 1},
    {"action_path_speed", F_ActionPathSpeed, 1},
    {"action_linear_step", F_ActionLinearStep, 4},
    {"action_potential_step", F_ActionPotentialStep, 4},
    {"action_kill_object", F_ActionKillObject, 0},
    {"action_create_object", F_ActionCreateObject, 3},
    {"action_create_object_motion", F_ActionCreateObjectMotion, 5},
    {"action_create_object_random", F_ActionCreateObjectRandom, 6},
    {"action_change_object", F_InstanceChange, 2},
    {"action_kill_position", F_ActionKillPosition, 2},
    {"action_set_alarm", F_ActionSetAlarm, 2},
    {"action_set_timeline", F_ActionSetTimeline, 2},
    {"action_set_timeline_position", F_ActionSetTimelinePosition, 1},
    {"action_set_timeline_speed", F_ActionSetTimelineSpeed, 1},
    {"action_timeline_set", F_ActionTimelineSet, 4},
    {"action_timeline_start", F_ActionTimelineStart, 0},
    {"action_timeline_pause", F_ActionTimelinePause, 0},
    {"action_timeline_stop", F_ActionTimelineStop, 0},
    {"action_another_room", F_ActionAnotherRoom, 2},
    {"action_current_room", F_ActionCurrentRoom, 1},
    {"action_next_room", F_ActionNextRoom, 1},
    {"action_previous_room", F_ActionPreviousRoom, 1},
    {"action_if_previous_room", F_ActionIfPreviousRoom, 0},
    {"action_if_next_room", F_ActionIfNextRoom, 0},
    {"action_end_game", F_GameEnd, 0},
    {"action_restart_game", F_GameRestart, 0},
    {"action_save_game", F_ActionSaveGame, 1},
    {"action_load_game", F_ActionLoadGame, 1},
    {"action_sleep", F_ActionSleep, 2},
    {"action_if", F_ActionIf, 1},
    {"action_if_variable", F_ActionIfVariable, 3},
    {"action_if_question", F_ActionIfQuestion, 1},
    {"action_if_dice", F_ActionIfDice, 1},
    {"action_if_mouse", F_ActionIfMouse, 1},
    {"action_if_empty", F_ActionIfEmpty, 3},
    {"action_if_collision", F_ActionIfCollision, 3},
    {"action_if_object", F_ActionIfObject, 3},
    {"action_if_number", F_ActionIfNumber, 3},
    {"action_if_aligned", F_PlaceSnapped, 2},
    {"action_execute_script", F_ActionExecuteScript, 6},
    {"action_inherited", F_EventInherited, 0},
    {"action_message", F_ActionMessage, 1},
    {"action_show_info", F_ActionShowInfo, 0},
};

}  // namespace

// Called from Function_Action_Register, which has cleared the relative flag by then, so these
// actions start out absolute.
void Function_ActionControl_Register() { Code_Function_AddTable(g_ActionControlFunctions); }
