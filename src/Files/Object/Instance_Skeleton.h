// The skeleton state an instance keeps for a skeleton sprite: freed with the
// instance and copied with it.
#pragma once

#include <cstdint>

class CInstance;
class CSkeletonInstance;

void Instance_FreeSkeleton(CInstance* instance);
// The target's skeleton state becomes a copy of the source's (none when the
// source has none).
void Instance_CopySkeleton(CInstance* target, const CInstance* source);
// The frames of the state's current animation at the room's speed.
int32_t Instance_SkeletonFrameCount(const CSkeletonInstance* state);
