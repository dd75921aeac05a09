#include "Files/Object/Instance_Skeleton.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector/Skeleton_Class.h"

CSkeletonInstance* CInstance::GetSkeletonAnimation() {
  CSprite* const sprite = Sprite_Exists(m_spriteIndex) ? Sprite_Data(m_spriteIndex) : nullptr;
  CSkeletonAnimation* const data =
      (sprite != nullptr && sprite->m_kind == kSpriteKindSkeleton && sprite->m_pSkeleton != nullptr &&
       sprite->m_pSkeleton->IsValid())
          ? sprite->m_pSkeleton
          : nullptr;
  if (data == nullptr) return nullptr;
  if (m_pSkeleton != nullptr && (m_pSkeleton->m_pSprite != data || m_pSkeleton->m_spriteSerial != data->m_serial))
    Instance_FreeSkeleton(this);
  if (m_pSkeleton == nullptr) m_pSkeleton = new CSkeletonInstance(data);
  return m_pSkeleton;
}

void Instance_FreeSkeleton(CInstance* instance) {
  delete instance->m_pSkeleton;
  instance->m_pSkeleton = nullptr;
}

void Instance_CopySkeleton(CInstance* target, const CInstance* source) {
  Instance_FreeSkeleton(target);
  const CSkeletonInstance* other = source->m_pSkeleton;
  if (other == nullptr) return;
  CSkeletonInstance* const copy = target->GetSkeletonAnimation();
  if (copy != nullptr && copy->m_pSprite == other->m_pSprite && copy->m_spriteSerial == other->m_spriteSerial)
    copy->CopyFrom(*other);
}

int32_t Instance_SkeletonFrameCount(const CSkeletonInstance* state) { return state->GetFrameCount(); }
