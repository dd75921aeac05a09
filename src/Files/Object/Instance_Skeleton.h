// The skeleton state an instance keeps for a skeleton sprite: freed with the
// instance and copied with it.
#pragma once

#include <cstdint>

class CInstance;
class CSkeletonInstance;
class CSprite;

// Around the drawing of an instance with its own sprite (the room's instance
// drawing, draw_self): a skeleton sprite drawn meanwhile poses the instance's
// skeleton state. Null, null after the drawing.
void Instance_SetDrawing(CInstance* instance, const CSprite* sprite);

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
