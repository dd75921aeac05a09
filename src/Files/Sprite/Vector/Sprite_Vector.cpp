// The vector and skeleton sprite area: the entry points of the run-time
// sprite loaders and the sprite's ownership of its skeleton data. Vector
// data is read in Vector_Data.cpp and drawn in Vector_Draw.cpp; skeleton data
// in Skeleton_Animation.cpp, instances' skeletons in Skeleton_Instance.cpp.
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector/Skeleton_Class.h"
#include "Files/Sprite/Vector/Sprite_Vector.h"

void CSprite::FreeSkeleton() {
  delete m_pSkeleton;
  m_pSkeleton = nullptr;
}

int Sprite_LoadVectorFile(CSprite* sprite, const char* name, int32_t xorig, int32_t yorig) {
  return sprite != nullptr ? sprite->LoadVectorFile(name, xorig, yorig) : 0;
}

int Sprite_LoadSkeletonFile(CSprite* sprite, const char* name) {
  if (sprite == nullptr || name == nullptr) return 0;
  auto* skeleton = new CSkeletonAnimation();
  skeleton->LoadFromFile(name);
  if (!skeleton->IsValid()) {
    delete skeleton;
    return 0;
  }
  sprite->FreeSkeleton();
  sprite->m_pSkeleton = skeleton;
  sprite->m_numFrames = kSpriteSkeletonFrames;
  sprite->m_kind = kSpriteKindSkeleton;
  return 1;
}
