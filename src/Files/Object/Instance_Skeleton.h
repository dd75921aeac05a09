// The skeleton state an instance keeps for a skeleton sprite: freed with the
// instance and copied with it.
#pragma once

#include <cstdint>

#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector/Skeleton_Class.h"

class CInstance;
class CSkeletonInstance;

// The instance's skeleton state for its skeleton sprite (made when first
// asked for).
CSkeletonInstance* Instance_DrawingSkeleton(CInstance* instance);
// Around the drawing of an instance with its own sprite (the room's instance
// drawing, draw_self): a skeleton sprite drawn meanwhile poses the instance's
// skeleton state. Null, null after the drawing. Every instance drawn passes
// here: only a skeleton sprite leaves the header.
inline void Instance_SetDrawing(CInstance* instance, const CSprite* sprite) {
  g_SkeletonDrawing.instance = instance;
  g_SkeletonDrawing.state = instance != nullptr && sprite != nullptr && sprite->m_kind == kSpriteKindSkeleton
                                ? Instance_DrawingSkeleton(instance)
                                : nullptr;
}

void Instance_FreeSkeleton(CInstance* instance);
// The target's skeleton state becomes a copy of the source's (none when the
// source has none).
void Instance_CopySkeleton(CInstance* target, const CInstance* source);
// The frames of the state's current animation at the room's speed.
int32_t Instance_SkeletonFrameCount(const CSkeletonInstance* state);

// Collisions of an instance whose collision sprite is a skeleton sprite, on
// the bounding-box polygons of its skeleton posed for its image and place.
// The skeleton of such an instance, or null.
CSkeletonInstance* Instance_CollisionSkeleton(CInstance* instance);
// The box of the polygons (left, top, right, bottom); false before the
// skeleton was first posed or without polygons.
bool Instance_SkeletonBox(CInstance* instance, int32_t* box);
enum SkeletonShape : int { SKELETON_POINT, SKELETON_RECTANGLE, SKELETON_LINE, SKELETON_ELLIPSE };
int Instance_SkeletonCollideShape(CInstance* instance, SkeletonShape shape, float x1, float y1, float x2, float y2);
// a has a skeleton; b a skeleton or a sprite.
int Instance_SkeletonCollideInstance(CInstance* a, CInstance* b);
