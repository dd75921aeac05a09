/*
 * Keeps one skeleton state per instance in step with the instance's sprite and answers collision
 * questions from it. GetSkeletonAnimation makes the state on demand and replaces it when the
 * sprite's skeleton data has changed; drawing, copying and collisions reach the state through it.
 * The collision functions ask Instance_CollisionSkeleton for a usable state, then pose it from the
 * instance's current image and place.
 */
#include "Files/Object/Instance_Skeleton.h"

#include <algorithm>

#include "Files/Base/RealToInt.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Object/Event.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector/Skeleton_Class.h"

CSkeletonInstance* CInstance::GetSkeletonAnimation() {
  CSprite* const sprite = Sprite_Exists(m_spriteIndex) ? Sprite_Data(m_spriteIndex) : nullptr;
  CSkeletonAnimation* const data =
      (sprite != nullptr && sprite->m_kind == kSpriteKindSkeleton && sprite->m_pSkeleton != nullptr &&
       sprite->m_pSkeleton->IsValid())
          ? sprite->m_pSkeleton
          : nullptr;
  // A state made earlier is kept here, so going to a plain sprite and back finds it again as long
  // as data and serial still match.
  if (data == nullptr) return nullptr;
  // The serial is compared as well as the address, since new data may come to lie where deleted
  // data was.
  if (m_pSkeleton != nullptr && (m_pSkeleton->m_pSprite != data || m_pSkeleton->m_spriteSerial != data->m_serial))
    Instance_FreeSkeleton(this);
  if (m_pSkeleton == nullptr) m_pSkeleton = new CSkeletonInstance(data);
  return m_pSkeleton;
}

CSkeletonInstance* Instance_DrawingSkeleton(CInstance* instance) { return instance->GetSkeletonAnimation(); }

namespace {
void RaiseSkeletonEvent(CInstance* instance) {
  PerformEvent_Instance(instance, instance, eEventOther, kOtherSkeletonEvent);
}

// Given as the library loads, before any skeleton is posed.
[[maybe_unused]] const bool kSkeletonEventSet = (Skeleton_SetEventHook(RaiseSkeletonEvent), true);
}  // namespace

void Instance_FreeSkeleton(CInstance* instance) {
  delete instance->m_pSkeleton;
  instance->m_pSkeleton = nullptr;
}

// The target's sprite must be set before the call: the new state is made from that sprite, and the
// source's is copied only when both have the same data and serial.
void Instance_CopySkeleton(CInstance* target, const CInstance* source) {
  Instance_FreeSkeleton(target);
  const CSkeletonInstance* other = source->m_pSkeleton;
  if (other == nullptr) return;
  CSkeletonInstance* const copy = target->GetSkeletonAnimation();
  if (copy != nullptr && copy->m_pSprite == other->m_pSprite && copy->m_spriteSerial == other->m_spriteSerial)
    copy->CopyFrom(*other);
}

int32_t Instance_SkeletonFrameCount(const CSkeletonInstance* state) { return state->GetFrameCount(); }

namespace {

CSkeletonInstance::PoseArgs PoseOf(const CInstance* inst) {
  return CSkeletonInstance::PoseArgs{Real_QuantityToInt32(inst->m_imageIndex), inst->m_x, inst->m_y, inst->m_imageXScale,
                                     inst->m_imageYScale, inst->m_imageAngle};
}

}  // namespace

CSkeletonInstance* Instance_CollisionSkeleton(CInstance* inst) {
  const CSprite* const sprite = Instance_GetCollisionSprite(inst);
  if (sprite == nullptr || sprite->m_kind != kSpriteKindSkeleton || sprite->m_pSkeleton == nullptr) return nullptr;
  CSkeletonInstance* const state = inst->GetSkeletonAnimation();
  // The state follows m_spriteIndex, while collisions may use another sprite; a state made from
  // other data does not count.
  return (state != nullptr && state->m_pSprite == sprite->m_pSkeleton) ? state : nullptr;
}

bool Instance_SkeletonBox(CInstance* inst, int32_t* box) {
  CSkeletonInstance* const s = Instance_CollisionSkeleton(inst);
  return s != nullptr && s->GetBoundingBox(PoseOf(inst), box);
}

int Instance_SkeletonCollideShape(CInstance* inst, SkeletonShape shape, float x1, float y1, float x2, float y2) {
  CSkeletonInstance* const s = Instance_CollisionSkeleton(inst);
  if (s == nullptr) return 0;
  const CSkeletonInstance::PoseArgs pose = PoseOf(inst);
  switch (shape) {
    case SKELETON_POINT: return s->CollidePoint(pose, x1, y1) ? 1 : 0;
    case SKELETON_RECTANGLE: return s->CollideRectangle(pose, x1, y1, x2, y2) ? 1 : 0;
    case SKELETON_LINE: return s->CollideLine(pose, x1, y1, x2, y2) ? 1 : 0;
    default:
      // The corners may come in any order: x1 = 40 and x2 = 10 go in as left 10 and right 40.
      return s->CollideEllipse(pose, Real_QuantityToInt32(std::min(x1, x2)), Real_QuantityToInt32(std::min(y1, y2)),
                               Real_QuantityToInt32(std::max(x1, x2)), Real_QuantityToInt32(std::max(y1, y2)))
                 ? 1
                 : 0;
  }
}

int Instance_SkeletonCollideInstance(CInstance* a, CInstance* b) {
  CSkeletonInstance* const s = Instance_CollisionSkeleton(a);
  // A pair in which just b has a skeleton gives 0 too, so the caller passes the skeleton instance
  // as a.
  if (s == nullptr) return 0;
  if (CSkeletonInstance* const other = Instance_CollisionSkeleton(b)) return s->CollideSkeleton(PoseOf(a), other, PoseOf(b)) ? 1 : 0;
  const CSprite* const sprite = Instance_GetCollisionSprite(b);
  if (sprite == nullptr) return 0;
  // The box fields of b are read as they stand, so they must be up to date by now.
  return s->CollideSpriteMask(PoseOf(a), sprite, b->m_bboxLeft, b->m_bboxTop, b->m_bboxRight, b->m_bboxBottom, b->m_x,
                              b->m_y, b->m_imageXScale, b->m_imageYScale, b->m_imageAngle, Real_QuantityToInt32(b->m_imageIndex))
             ? 1
             : 0;
}
