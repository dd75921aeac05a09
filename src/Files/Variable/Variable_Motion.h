// The builtin variables of an instance's motion and geometry (hspeed, vspeed,
// direction, speed, bbox_*, sprite_width/height, sprite_xoffset/yoffset) and
// the step's own globals async_load and delta_time. Setters of the motion go
// through the motion coupling, so the paired values follow.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

int SV_HSpeed(CInstance* inst, int32_t index, const RValue* value);
int SV_VSpeed(CInstance* inst, int32_t index, const RValue* value);
int SV_Direction(CInstance* inst, int32_t index, const RValue* value);
int SV_Speed(CInstance* inst, int32_t index, const RValue* value);
int GV_BboxLeft(CInstance* inst, int32_t index, RValue* out);
int GV_BboxRight(CInstance* inst, int32_t index, RValue* out);
int GV_BboxTop(CInstance* inst, int32_t index, RValue* out);
int GV_BboxBottom(CInstance* inst, int32_t index, RValue* out);
int GV_SpriteWidth(CInstance* inst, int32_t index, RValue* out);
int GV_SpriteHeight(CInstance* inst, int32_t index, RValue* out);
int GV_SpriteXOffset(CInstance* inst, int32_t index, RValue* out);
int GV_SpriteYOffset(CInstance* inst, int32_t index, RValue* out);
int GV_AsyncLoad(CInstance* inst, int32_t index, RValue* out);
int GV_DeltaTime(CInstance* inst, int32_t index, RValue* out);
