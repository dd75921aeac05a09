// The collision, position and geometry builtins: which instance a point,
// rectangle, circle, ellipse or segment meets, acting on the instances at a
// point, distances from the caller, and point and rectangle containment.
// Function_Game_Register (Function_Room.h) registers them.
#pragma once

#include "Files/Code/Code_Function.h"

// The family's rows in the system's order.
// Adds the family's builtins to the builtin table.
void Function_Collision_Register();

// 1 when p lies in the triangle p1 p2 p3: points on the sides p1p2 and p1p3
// count, points on p2p3 do not.
bool Geometry_PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
// 1 when the rectangle (sx1, sy1) - (sx2, sy2) lies wholly inside the
// circle, 2 when it meets it, else 0.
int Geometry_RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float radius);
