/*
 * Connects the variables of a single instance, and those for the room and the current event, to
 * the fields behind them. Two macros generate the plain getters and setters; alarm, depth and
 * image_single are written out because they need an element number or a side effect. Routines that
 * use the instance they are given return 0 without touching anything when it is null. The room and
 * event routines ignore that instance and read g_Game, g_Instances and g_EventState.
 */
#include "Files/Variable/Variable_Instance.h"

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Event.h"
#include "Files/Room/Room_Main.h"
#include "Files/Command/Commands.h"
#include "Files/Step/Run_Main.h"
#include "Files/Code/Variable_BuiltIn.h"

namespace {

// Rounded from a float: narrowed to 32 bits first.
int32_t RoundedFromFloat(const RValue* value) { return Real_QuantityRoundToInt32(double(float(RValue_AsReal(value)))); }
// Set when rounded above 0.5.
bool Flag(const RValue* value) { return Real_QuantityRoundToInt32(RValue_AsReal(value)) >= 1; }

}  // namespace

// An instance field read as a real and, for pairs, stored from one.
#define FIELD_GET(Name, expr)                                          \
  int GV_##Name(CInstance* inst, int32_t, RValue* out) {               \
    return inst != nullptr ? Variable_GiveReal(out, double(expr)) : 0; \
  }
// The statement is pasted in behind the null check and may use inst and value, the names of the
// parameters. A comma in it must lie inside parentheses, or the preprocessor takes it as a further
// macro argument.
#define FIELD_SET(Name, stmt)                                         \
  int SV_##Name(CInstance* inst, int32_t, const RValue* value) {     \
    if (inst == nullptr) return 0;                                    \
    stmt;                                                             \
    return 1;                                                         \
  }

// Fields with a setter method, such as position, sprite, scale and mask, must be changed through
// it, since a plain store would bypass the work done there; x and y each pass the other coordinate
// unchanged. The switches differ in their test: solid, visible and persistent accept any nonzero
// rounded value, so -1 turns them on, while the timeline switches need 1 or more, so -1 turns them
// off. Reading image_single gives -1 whenever image_speed is not 0, and the current frame
// otherwise.
FIELD_GET(X, inst->m_x)
FIELD_SET(X, inst->SetPosition(float(RValue_AsReal(value)), inst->m_y))
FIELD_GET(Y, inst->m_y)
FIELD_SET(Y, inst->SetPosition(inst->m_x, float(RValue_AsReal(value))))
FIELD_GET(XPrevious, inst->m_xPrevious)
FIELD_SET(XPrevious, inst->m_xPrevious = float(RValue_AsReal(value)))
FIELD_GET(YPrevious, inst->m_yPrevious)
FIELD_SET(YPrevious, inst->m_yPrevious = float(RValue_AsReal(value)))
FIELD_GET(XStart, inst->m_xStart)
FIELD_SET(XStart, inst->m_xStart = float(RValue_AsReal(value)))
FIELD_GET(YStart, inst->m_yStart)
FIELD_SET(YStart, inst->m_yStart = float(RValue_AsReal(value)))
FIELD_GET(HSpeed, inst->m_hspeed)
FIELD_GET(VSpeed, inst->m_vspeed)
FIELD_GET(Direction, inst->m_direction)
FIELD_GET(Speed, inst->m_speed)
FIELD_GET(Friction, inst->m_friction)
FIELD_SET(Friction, inst->m_friction = float(RValue_AsReal(value)))
FIELD_GET(Gravity, inst->m_gravity)
FIELD_SET(Gravity, inst->m_gravity = float(RValue_AsReal(value)))
FIELD_GET(GravityDirection, inst->m_gravityDirection)
FIELD_SET(GravityDirection, inst->m_gravityDirection = float(RValue_AsReal(value)))
FIELD_GET(ObjectIndex, inst->m_objectIndex)
FIELD_GET(Id, inst->m_id)
FIELD_GET(Solid, inst->m_solid ? 1 : 0)
FIELD_SET(Solid, inst->m_solid = RoundedFromFloat(value) != 0)
FIELD_GET(Visible, inst->m_visible ? 1 : 0)
FIELD_SET(Visible, inst->m_visible = RoundedFromFloat(value) != 0)
FIELD_GET(Persistent, inst->m_persistent ? 1 : 0)
FIELD_SET(Persistent, inst->m_persistent = RoundedFromFloat(value) != 0)
FIELD_GET(Depth, inst->m_depth)
FIELD_GET(SpriteIndex, inst->m_spriteIndex)
FIELD_SET(SpriteIndex, inst->SetSprite(RoundedFromFloat(value)))
FIELD_GET(ImageIndex, inst->m_imageIndex)
FIELD_SET(ImageIndex, inst->m_imageIndex = float(RValue_AsReal(value)))
FIELD_GET(ImageSingle, inst->m_imageSpeed != 0.0f ? -1.0f : inst->m_imageIndex)
FIELD_GET(ImageNumber, inst->GetImageNumber())
FIELD_GET(ImageXScale, inst->m_imageXScale)
FIELD_SET(ImageXScale, inst->SetImageXScale(float(RValue_AsReal(value))))
FIELD_GET(ImageYScale, inst->m_imageYScale)
FIELD_SET(ImageYScale, inst->SetImageYScale(float(RValue_AsReal(value))))
FIELD_GET(ImageAngle, inst->m_imageAngle)
FIELD_SET(ImageAngle, inst->SetImageAngle(float(RValue_AsReal(value))))
FIELD_GET(ImageAlpha, inst->m_imageAlpha)
FIELD_SET(ImageAlpha, inst->m_imageAlpha = float(RValue_AsReal(value)))
FIELD_GET(ImageBlend, inst->m_imageBlend)
FIELD_SET(ImageBlend, inst->m_imageBlend = uint32_t(Real_BitsRoundToInt32(double(float(RValue_AsReal(value))))))
FIELD_GET(ImageSpeed, inst->m_imageSpeed)
FIELD_SET(ImageSpeed, inst->m_imageSpeed = float(RValue_AsReal(value)))
FIELD_GET(MaskIndex, inst->m_maskIndex)
FIELD_SET(MaskIndex, inst->SetMaskIndex(RoundedFromFloat(value)))
FIELD_GET(PathIndex, inst->m_pathIndex)
FIELD_GET(PathPosition, inst->m_pathPosition)
FIELD_SET(PathPosition, inst->SetPathPosition(float(RValue_AsReal(value))))
FIELD_GET(PathPositionPrevious, inst->m_pathPositionPrevious)
FIELD_SET(PathPositionPrevious, inst->SetPathPositionPrevious(float(RValue_AsReal(value))))
FIELD_GET(PathSpeed, inst->m_pathSpeed)
FIELD_SET(PathSpeed, inst->m_pathSpeed = float(RValue_AsReal(value)))
FIELD_GET(PathScale, inst->m_pathScale)
FIELD_SET(PathScale, inst->m_pathScale = float(RValue_AsReal(value)))
FIELD_GET(PathOrientation, inst->m_pathOrientation)
FIELD_SET(PathOrientation, inst->m_pathOrientation = float(RValue_AsReal(value)))
FIELD_GET(PathEndAction, inst->m_pathEndAction)
FIELD_SET(PathEndAction, inst->m_pathEndAction = RoundedFromFloat(value))
FIELD_GET(TimelineIndex, inst->m_timelineIndex)
FIELD_SET(TimelineIndex, inst->m_timelineIndex = RoundedFromFloat(value))
FIELD_GET(TimelinePosition, inst->m_timelinePosition)
FIELD_SET(TimelinePosition, inst->m_timelinePosition = float(RValue_AsReal(value)))
FIELD_GET(TimelineSpeed, inst->m_timelineSpeed)
FIELD_SET(TimelineSpeed, inst->m_timelineSpeed = float(RValue_AsReal(value)))
FIELD_GET(TimelineRunning, inst->m_timelineRunning ? 1 : 0)
FIELD_SET(TimelineRunning, inst->m_timelineRunning = Flag(value))
FIELD_GET(TimelineLoop, inst->m_timelineLoop ? 1 : 0)
FIELD_SET(TimelineLoop, inst->m_timelineLoop = Flag(value))

#undef FIELD_GET
#undef FIELD_SET

// alarm[n]: elements 0 to 11; any other element number means alarm 0.
int GV_Alarm(CInstance* inst, int32_t index, RValue* out) {
  if (inst == nullptr) return 0;
  // The element number is brought into range before GetAlarm sees it, so alarm[12] reads the same
  // counter as alarm[0].
  return Variable_GiveReal(out, double(inst->GetAlarm(Variable_BuiltinElement(index, kInstanceAlarmCount))));
}

int SV_Alarm(CInstance* inst, int32_t index, const RValue* value) {
  if (inst == nullptr) return 0;
  // Going through a float costs precision above 16777216: a request for 16777217 steps stores
  // 16777216.
  inst->SetAlarm(Variable_BuiltinElement(index, kInstanceAlarmCount), RoundedFromFloat(value));
  return 1;
}

// A changed depth re-links the instance after the stage.
int SV_Depth(CInstance* inst, int32_t, const RValue* value) {
  if (inst == nullptr) return 0;
  // Narrowed before the comparison, so both sides are floats. As a double, 0.1 would never equal
  // the stored 0.1f, and setting the same depth again would queue the instance each time.
  const float depth = float(RValue_AsReal(value));
  // An unchanged depth counts as a successful write, but queues nothing.
  if (depth == inst->m_depth) return 1;
  // The field changes at once, so a script reads the new depth immediately, while the instance's
  // place in the order follows later through the pending entry.
  inst->m_depth = depth;
  Instance_AddPending(ePendingDepth, inst);
  return 1;
}

// Negative: the animation runs at speed 1 from where it is; else the frame is
// held.
int SV_ImageSingle(CInstance* inst, int32_t, const RValue* value) {
  if (inst == nullptr) return 0;
  const double v = RValue_AsReal(value);
  // Setting -1 leaves image_index alone and sets the speed to 1. Setting 3 stores frame 3 with
  // speed 0, and reading image_single then gives 3. The test is on the unrounded value, so -0.5
  // also starts the animation.
  if (v < 0.0) {
    inst->m_imageSpeed = 1.0f;
  } else {
    // The fraction is kept: 2.5 is stored as 2.5.
    inst->m_imageIndex = float(v);
    inst->m_imageSpeed = 0.0f;
  }
  return 1;
}

// --- Room flow and the current event ---------------------------------------------------------

int GV_Room(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, double(g_Game.currentRoom)); }

int SV_Room(CInstance*, int32_t, const RValue* value) {
  // Assigning room is a request to the room command; currentRoom is not written here, so GV_Room
  // keeps reading whatever the runner has put there.
  Command_RoomGoto(Real_QuantityRoundToInt32(RValue_AsReal(value)));
  return 1;
}

// Looked up on each read, as is room_last, so there is no stored copy to keep up to date.
int GV_RoomFirst(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, double(Room_First())); }
int GV_RoomLast(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, double(Room_Last())); }
int GV_InstanceCount(CInstance*, int32_t, RValue* out) {
  // Counts the same run list that instance_id walks, so valid element numbers go from 0 to
  // instance_count - 1.
  return Variable_GiveReal(out, double(g_Instances.pRunList->m_Count));
}

// instance_id[n]: the n-th instance of the room's list, noone beyond it.
int GV_InstanceId(CInstance*, int32_t index, RValue* out) {
  // Rejects negative numbers and those past the end before the walk; without this, a negative
  // index would skip the loop and return the first instance.
  if (index < 0 || index >= g_Instances.pRunList->m_Count) return Variable_GiveReal(out, double(kTargetNoone));
  const CInstance* inst = g_Instances.pRunList->m_pFirst;
  // Follows the links from the head, so element 2 takes two steps and the cost grows with the
  // index: a script reading all of 100 instances makes 4950 steps. The null test ends the walk if
  // the chain is shorter than its count. Positions are not stable names, because a change to the
  // list can move an instance to another number.
  for (int32_t i = 0; i < index && inst != nullptr; i++) inst = inst->m_pNext;
  return Variable_GiveReal(out, inst != nullptr ? double(inst->m_id) : double(kTargetNoone));
}

// This and the next three report the event state as it stands at the moment of reading. Their
// table rows have no setter, so scripts can look at the current event but not alter it through
// these variables.
int GV_EventType(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, double(g_EventState.type)); }
int GV_EventNumber(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, double(g_EventState.number)); }
int GV_EventObject(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, double(g_EventState.object)); }
int GV_EventAction(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, double(g_EventState.action)); }
