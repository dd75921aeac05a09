/*
 * Serves script reads and writes of an instance's motion and geometry. A motion write goes through
 * SetMotion, which narrows the value to float and passes it to the matching Instance_Set routine,
 * so the related motion fields are not stored here directly. Box edges come from the instance
 * after Instance_UpdateBoundingBox has run, and sprite sizes are worked out at each read from the
 * current sprite and scale. The routines tied to an instance return 0 without one, while
 * async_load and delta_time read globals and ignore it.
 */
#include "Files/Variable/Variable_Motion.h"

#include "Files/Code/Code_RValue.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Dispatch/Dispatch_Async.h"
#include "Files/Step/Run_Main.h"
#include "Files/Step/Run_Step.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Code/Variable_BuiltIn.h"

namespace {

// A box edge, the box recomputed first when dirty.
template <int32_t CInstance::*Edge>
int BoxEdge(CInstance* inst, RValue* out) {
  if (inst == nullptr) return 0;
  // Must come before the edge is read: after a move the stored edges may still describe the old
  // place.
  Instance_UpdateBoundingBox(inst);
  return Variable_GiveReal(out, double(inst->*Edge));
}

// A size of the instance's sprite times a scale; 0 without the sprite.
template <typename Measure>
int SpriteMeasure(CInstance* inst, RValue* out, Measure measure) {
  if (inst == nullptr) return 0;
  // Looked up at each read, so a changed sprite index shows at once. Without a sprite the read
  // still succeeds with the value 0.0, unlike the null instance above, which gives no value.
  const CSprite* const sprite = Sprite_Data(inst->m_spriteIndex);
  return Variable_GiveReal(out, sprite != nullptr ? measure(sprite) : 0.0);
}

// A motion value set through the coupling of speed, direction and components.
template <void (*Apply)(CInstance*, float)>
int SetMotion(CInstance* inst, const RValue* value) {
  if (inst == nullptr) return 0;
  Apply(inst, float(RValue_AsReal(value)));
  return 1;
}

}  // namespace

int SV_HSpeed(CInstance* inst, int32_t, const RValue* value) { return SetMotion<Instance_SetHSpeed>(inst, value); }
int SV_VSpeed(CInstance* inst, int32_t, const RValue* value) { return SetMotion<Instance_SetVSpeed>(inst, value); }
int SV_Direction(CInstance* inst, int32_t, const RValue* value) {
  return SetMotion<Instance_SetDirection>(inst, value);
}
int SV_Speed(CInstance* inst, int32_t, const RValue* value) { return SetMotion<Instance_SetSpeed>(inst, value); }

int GV_BboxLeft(CInstance* inst, int32_t, RValue* out) { return BoxEdge<&CInstance::m_bboxLeft>(inst, out); }
int GV_BboxRight(CInstance* inst, int32_t, RValue* out) { return BoxEdge<&CInstance::m_bboxRight>(inst, out); }
int GV_BboxTop(CInstance* inst, int32_t, RValue* out) { return BoxEdge<&CInstance::m_bboxTop>(inst, out); }
int GV_BboxBottom(CInstance* inst, int32_t, RValue* out) { return BoxEdge<&CInstance::m_bboxBottom>(inst, out); }

int GV_SpriteWidth(CInstance* inst, int32_t, RValue* out) {
  // The sign of the scale is kept: a sprite 32 wide at scale -2 gives -64.
  return SpriteMeasure(inst, out, [&](const CSprite* s) { return double(float(s->m_width) * inst->m_imageXScale); });
}
int GV_SpriteHeight(CInstance* inst, int32_t, RValue* out) {
  return SpriteMeasure(inst, out, [&](const CSprite* s) { return double(float(s->m_height) * inst->m_imageYScale); });
}
int GV_SpriteXOffset(CInstance* inst, int32_t, RValue* out) {
  return SpriteMeasure(inst, out, [&](const CSprite* s) { return double(float(s->m_xOrigin) * inst->m_imageXScale); });
}
int GV_SpriteYOffset(CInstance* inst, int32_t, RValue* out) {
  return SpriteMeasure(inst, out, [&](const CSprite* s) { return double(float(s->m_yOrigin) * inst->m_imageYScale); });
}

int GV_AsyncLoad(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, double(g_AsyncLoad)); }
int GV_DeltaTime(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, double(g_Game.deltaTime)); }
