// Bounding boxes and collision tests of instances. The box is the inclusive
// pixel rectangle of the instance's collision sprite (its mask sprite, else
// its sprite) placed with its position, scales and angle; it is recomputed
// lazily (CInstance::ComputeBoundingBox, when the dirty flag is set). Every
// test rejects on the integer box first and asks the sprite's pixel masks only
// when precise checking is wanted and the sprite is precise.
#pragma once

#include <cstdint>

class CInstance;
class CSprite;

// The collision sprite: the sprite of mask_index when it is 0 or more, else
// that of sprite_index; null when it does not exist.
CSprite* Instance_GetCollisionSprite(const CInstance* inst);
// The box, recomputed first when dirty.
void Instance_UpdateBoundingBox(CInstance* inst);

// Each test answers 1 when the shapes meet, else 0. A marked (destroyed)
// instance meets nothing.
int Instance_CollideInstance(CInstance* a, CInstance* b, bool precise);
int Instance_CollidePoint(CInstance* inst, bool precise, float px, float py);
int Instance_CollideRectangle(CInstance* inst, bool precise, float x1, float y1, float x2, float y2);
int Instance_CollideLine(CInstance* inst, bool precise, float x1, float y1, float x2, float y2);
// The ellipse inscribed in the rectangle (x1, y1) - (x2, y2).
int Instance_CollideEllipse(CInstance* inst, bool precise, float x1, float y1, float x2, float y2);

// 1 when (px, py) lies in the ellipse inscribed in the integer rectangle
// {l, t, r, b}. An axis whose half-width is 0 (a one or two pixel wide
// rectangle) holds only the points within the rectangle's span on that axis.
int Ellipse_ContainsPoint(int32_t l, int32_t t, int32_t r, int32_t b, double px, double py);
