// Fuzz target: one input is an atlas text, a zero byte, then a JSON
// skeleton. What reads is made into an instance's skeleton, animated,
// posed at a few frames and asked the geometry questions.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Files/Sprite/Vector/Skeleton_Class.h"

// Each stage needs the one before it: an atlas that fails to read, or a skeleton that leaves the
// sprite invalid, ends the run before an instance is made.
static int Skeleton_FuzzOne(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const void* zero = std::memchr(text, 0, size);
  // With no zero byte the whole input is the atlas and the JSON is empty. With 10 bytes and the
  // zero at index 4, the atlas is 4 bytes and the JSON is the 5 bytes from index 5.
  const size_t atlasLength = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - text) : size;
  const size_t jsonStart = zero != nullptr ? atlasLength + 1 : size;
  std::string error;
  CSkeletonAnimation sprite;
  sprite.m_pAtlas = skel::Atlas_Read(text, atlasLength, "", nullptr, nullptr, &error);
  if (sprite.m_pAtlas == nullptr) return 0;
  sprite.m_pData = skel::SkeletonData_ReadJson(text + jsonStart, size - jsonStart, *sprite.m_pAtlas, &error);
  if (!sprite.IsValid()) return 0;
  skel::SetYDown(true);
  CSkeletonInstance instance(&sprite);
  for (const auto& a : sprite.m_pData->animations) instance.SetAnimationMix(a.name.c_str(), a.name.c_str(), 0.5f);
  for (const auto& s : sprite.m_pData->skins) instance.SetSkin(s->name.c_str());
  // Frame 3 follows 7, so the poses also step back in time, and it is the one posed with -1.0f
  // instead of 1.0f.
  for (int32_t frame : {0, 7, 3, 40}) {
    const CSkeletonInstance::PoseArgs pose{frame, 10, 20, frame == 3 ? -1.0f : 1.0f, 1.5f, 30.0f};
    instance.CollidePoint(pose, 10, 20);
    instance.CollideRectangle(pose, 0, 0, 30, 40);
    instance.CollideEllipse(pose, 5, 5, 15, 25);
    int32_t box[4];
    instance.GetBoundingBox(pose, box);
    std::vector<float> world;
    // An empty slot has no attachment to compute vertices from.
    for (const skel::Slot& slot : instance.m_pSkeleton->slots)
      if (slot.attachment != nullptr) instance.m_pSkeleton->ComputeWorldVertices(slot, *slot.attachment, &world);
  }
  // The list may be empty, and back() needs an element.
  if (!sprite.m_pData->animations.empty()) instance.SetAnimation(sprite.m_pData->animations.back().name.c_str());
  instance.Pose(11, nullptr, 0, 0, 1, 1, 0);
  return 0;
}

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Skeleton_FuzzOne(data, size); }
#endif
