// The builtin variables of one instance (x, id, alarm, depth, image_*,
// path_*, timeline_*...) and the global ones of the room flow and the current
// event (room, room_first, room_last, event_*, instance_count, instance_id).
// Getters give 0 (no value) without an instance; numeric setters read the
// assigned value as a real.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

#define TESS_VARIABLE_PAIR(Name)                                         \
  int GV_##Name(CInstance* inst, int32_t index, RValue* out);            \
  int SV_##Name(CInstance* inst, int32_t index, const RValue* value);
#define TESS_VARIABLE_GET(Name) int GV_##Name(CInstance* inst, int32_t index, RValue* out);

TESS_VARIABLE_PAIR(X)
TESS_VARIABLE_PAIR(Y)
TESS_VARIABLE_PAIR(XPrevious)
TESS_VARIABLE_PAIR(YPrevious)
TESS_VARIABLE_PAIR(XStart)
TESS_VARIABLE_PAIR(YStart)
TESS_VARIABLE_GET(HSpeed)
TESS_VARIABLE_GET(VSpeed)
TESS_VARIABLE_GET(Direction)
TESS_VARIABLE_GET(Speed)
TESS_VARIABLE_PAIR(Friction)
TESS_VARIABLE_PAIR(Gravity)
TESS_VARIABLE_PAIR(GravityDirection)
TESS_VARIABLE_GET(ObjectIndex)
TESS_VARIABLE_GET(Id)
TESS_VARIABLE_PAIR(Alarm)
TESS_VARIABLE_PAIR(Solid)
TESS_VARIABLE_PAIR(Visible)
TESS_VARIABLE_PAIR(Persistent)
TESS_VARIABLE_PAIR(Depth)
TESS_VARIABLE_PAIR(SpriteIndex)
TESS_VARIABLE_PAIR(ImageIndex)
TESS_VARIABLE_PAIR(ImageSingle)
TESS_VARIABLE_GET(ImageNumber)
TESS_VARIABLE_PAIR(ImageXScale)
TESS_VARIABLE_PAIR(ImageYScale)
TESS_VARIABLE_PAIR(ImageAngle)
TESS_VARIABLE_PAIR(ImageAlpha)
TESS_VARIABLE_PAIR(ImageBlend)
TESS_VARIABLE_PAIR(ImageSpeed)
TESS_VARIABLE_PAIR(MaskIndex)
TESS_VARIABLE_GET(PathIndex)
TESS_VARIABLE_PAIR(PathPosition)
TESS_VARIABLE_PAIR(PathPositionPrevious)
TESS_VARIABLE_PAIR(PathSpeed)
TESS_VARIABLE_PAIR(PathScale)
TESS_VARIABLE_PAIR(PathOrientation)
TESS_VARIABLE_PAIR(PathEndAction)
TESS_VARIABLE_PAIR(TimelineIndex)
TESS_VARIABLE_PAIR(TimelinePosition)
TESS_VARIABLE_PAIR(TimelineSpeed)
TESS_VARIABLE_PAIR(TimelineRunning)
TESS_VARIABLE_PAIR(TimelineLoop)

TESS_VARIABLE_PAIR(Room)
TESS_VARIABLE_GET(RoomFirst)
TESS_VARIABLE_GET(RoomLast)
TESS_VARIABLE_GET(InstanceCount)
TESS_VARIABLE_GET(InstanceId)
TESS_VARIABLE_GET(EventType)
TESS_VARIABLE_GET(EventNumber)
TESS_VARIABLE_GET(EventObject)
TESS_VARIABLE_GET(EventAction)

#undef TESS_VARIABLE_PAIR
#undef TESS_VARIABLE_GET
