/*
 * Answers script calls about which instances meet a shape, how far away things are and whether
 * points or rectangles lie in other shapes. Each builtin unpacks its arguments, then either calls
 * a Command_ function on the instances or does float geometry here. Instance queries store
 * kTargetNoone first and pass the instance they find through SetId, so a short argument list still
 * reads as no instance. Containment tests end in SetHit, which writes hits only. Distances read
 * bounding boxes, which must be brought up to date first. The table near the end ties script names
 * to these functions, and Function_Collision_Register hands it over.
 */
#include "Files/Function/Function_Collision.h"

#include <algorithm>
#include <cmath>

#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Fold.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Command/Commands.h"
#include "Files/Command/Command_Targets.h"

namespace {

// Both the answer when nothing counts and the ceiling of distance_to_object. A float holds it
// exactly, so the casts between float and double do not change it.
constexpr double kFarAway = 1000000.0;

// Scripts see instances as ids, so a null pointer has to become kTargetNoone here.
void SetId(RValue& result, const CInstance* inst) {
  Code_ReturnReal(result, inst != nullptr ? double(inst->m_id) : double(kTargetNoone));
}

// The shape walks: (shape..., obj rnd, prec, notme) after `first` shape arguments.
using ShapeCommand = CInstance* (*)(CInstance*, int32_t, bool, bool, float, float, float, float);

// Shared by the builtins whose shape takes four numbers. Scripts give the shape first (0 to 3),
// then object, precision and notme (4 to 6), while the command wants the object and flags ahead of
// the coordinates.
void ShapeQuery(RValue& Result, CInstance* self, int argc, RValue* arg, ShapeCommand command) {
  Code_ReturnReal(Result, double(kTargetNoone));
  if (argc < 7) return;
  SetId(Result, command(self, Code_GetArgQuantityRounded(arg, 4), Code_GetArgFlag(arg, 5), Code_GetArgFlag(arg, 6),
                        Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1), Code_GetArgFloat(arg, 2),
                        Code_GetArgFloat(arg, 3)));
}

// A point has only two coordinates, so the object sits at index 2 and ShapeQuery's layout does not
// fit.
void F_CollisionPoint(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, double(kTargetNoone));
  if (argc < 5) return;
  SetId(Result, Command_CollisionPoint(self, Code_GetArgQuantityRounded(arg, 2), Code_GetArgFlag(arg, 3),
                                       Code_GetArgFlag(arg, 4), Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1)));
}

void F_CollisionRectangle(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  ShapeQuery(Result, self, argc, arg, Command_CollisionRectangle);
}

// The ellipse of the box around the circle.
void F_CollisionCircle(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, double(kTargetNoone));
  if (argc < 6) return;
  const float x = Code_GetArgFloat(arg, 0);
  const float y = Code_GetArgFloat(arg, 1);
  const float r = Code_GetArgFloat(arg, 2);
  // The circle becomes its bounding box: centre (100, 50) with radius 10 is passed as (90, 40) to
  // (110, 60).
  SetId(Result, Command_CollisionEllipse(self, Code_GetArgQuantityRounded(arg, 3), Code_GetArgFlag(arg, 4),
                                         Code_GetArgFlag(arg, 5), x - r, y - r, x + r, y + r));
}

void F_CollisionEllipse(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  ShapeQuery(Result, self, argc, arg, Command_CollisionEllipse);
}

void F_CollisionLine(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  ShapeQuery(Result, self, argc, arg, Command_CollisionLine);
}

void F_InstancePosition(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, double(kTargetNoone));
  if (argc < 3) return;
  // Neither calling instance is passed on, so the target number reaches the command just as the
  // script gave it.
  SetId(Result,
        Command_InstancePosition(Code_GetArgQuantity(arg, 2), Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1)));
}

void F_PositionMeeting(RValue& Result, CInstance* self, CInstance* other, int argc, RValue* arg) {
  if (argc < 3) return;
  int32_t target = Code_GetArgQuantity(arg, 2);
  // The command receives no instances and could not tell who self or other is, so the two keywords
  // are swapped for real ids first. With a null instance the keyword stays as it is.
  if (target == kTargetSelf && self != nullptr) target = self->m_id;
  if (target == kTargetOther && other != nullptr) target = other->m_id;
  Code_ReturnReal(Result,
                 double(Command_PositionMeeting(target, Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1))));
}

void F_PositionEmpty(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 2) return;
  // Asks about all instances and inverts the answer, so any nonzero count or flag becomes 0.
  const int meets = Command_PositionMeeting(kTargetAll, Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1));
  Code_ReturnReal(Result, meets != 0 ? 0.0 : 1.0);
}

void F_PositionDestroy(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc >= 2) Command_PositionDestroy(Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1));
}

void F_PositionChange(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 4) return;
  Command_PositionChange(Code_GetArgQuantity(arg, 2), Code_GetArgFloat(arg, 0), Code_GetArgFloat(arg, 1),
                         Code_GetArgFlag(arg, 3));
}

// The distance of a point (x, y) from the box's span on one axis.
double AxisGap(double v, int32_t low, int32_t high) {
  // The gap is signed: for a span of 10 to 20, 5 gives -5, 25 gives 5 and 15 gives 0. The caller
  // squares it, so the sign drops out.
  if (v < low) return v - low;
  if (v > high) return v - high;
  return 0.0;
}

void F_DistanceToPoint(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  if (argc < 2 || self == nullptr) return;
  // The box fields are read directly below and must match the instance's present state.
  Instance_UpdateBoundingBox(self);
  const double dx = AxisGap(double(Code_GetArgFloat(arg, 0)), self->m_bboxLeft, self->m_bboxRight);
  const double dy = AxisGap(double(Code_GetArgFloat(arg, 1)), self->m_bboxTop, self->m_bboxBottom);
  // With a box of 10 to 20 on both axes, the point (23, 24) gives gaps 3 and 4, hence distance 5.
  // A point inside gives 0.
  Code_ReturnReal(Result, std::sqrt(dx * dx + dy * dy));
}

// The gap between two boxes, 1000000 for a candidate that cannot count.
// Squares are summed in double precision so that boxes up to 2^32 apart
// cannot overflow (exact up to 2^53).
float BoxDistance(CInstance* candidate, CInstance* self) {
  // A null candidate can arrive when the script asks for other and there is none. Returning the
  // ceiling lets the caller's minimum ignore it without a special case.
  if (candidate == nullptr || candidate == self || !Command_IsActive(candidate)) return float(kFarAway);
  Instance_UpdateBoundingBox(candidate);
  Instance_UpdateBoundingBox(self);
  int64_t xd = 0, yd = 0;
  // One side is widened to 64 bits before subtracting, since the difference of two 32-bit edges
  // may not fit in 32 bits. Boxes that touch or overlap on an axis keep 0 there; a left edge of 14
  // against a right edge of 10 gives 4.
  if (candidate->m_bboxLeft > self->m_bboxRight) xd = int64_t(candidate->m_bboxLeft) - self->m_bboxRight;
  if (candidate->m_bboxRight < self->m_bboxLeft) xd = int64_t(candidate->m_bboxRight) - self->m_bboxLeft;
  if (candidate->m_bboxTop > self->m_bboxBottom) yd = int64_t(candidate->m_bboxTop) - self->m_bboxBottom;
  if (candidate->m_bboxBottom < self->m_bboxTop) yd = int64_t(candidate->m_bboxBottom) - self->m_bboxTop;
  return std::sqrt(float(double(xd) * double(xd) + double(yd) * double(yd)));
}

void F_DistanceToObject(RValue& Result, CInstance* self, CInstance* other, int argc, RValue* arg) {
  Code_ReturnReal(Result, kFarAway);
  if (argc < 1 || self == nullptr) return;
  const int32_t target = Code_GetArgQuantity(arg, 0);
  // Starting at the ceiling means the minimum cannot exceed it: an instance 2000000 away also
  // reports 1000000.
  float best = float(kFarAway);
  const auto consider = [&](CInstance* inst) {
    best = std::min(best, BoxDistance(inst, self));
    return true;
  };
  // The other instance is already at hand and is measured directly. Negative targets apart from
  // other and all match neither branch and leave the ceiling as the answer.
  if (target == kTargetOther) {
    consider(other);
  } else if (target == kTargetAll || target >= 0) {
    Command_ForEachTarget(target, consider);
  }
  Code_ReturnReal(Result, double(best));
}

// Writes only on a hit; on a miss Result keeps what it held on entry.
void SetHit(RValue& result, int value) {
  if (value != 0) Code_ReturnReal(result, double(value));
}

// Edges count as inside. The corners must be ordered, since with x1 greater than x2 no x can
// satisfy both tests.
bool InBox(float x, float y, float x1, float y1, float x2, float y2) { return x1 <= x && x <= x2 && y1 <= y && y <= y2; }

void F_PointInRectangle(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 6) return;
  float a[6];
  for (int i = 0; i < 6; i++) a[i] = Code_GetArgFloat(arg, i);
  SetHit(Result, InBox(a[0], a[1], a[2], a[3], a[4], a[5]) ? 1 : 0);
}

void F_PointInTriangle(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 8) return;
  float a[8];
  for (int i = 0; i < 8; i++) a[i] = Code_GetArgFloat(arg, i);
  SetHit(Result, Geometry_PointInTriangle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]) ? 1 : 0);
}

void F_PointInCircle(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 5) return;
  const float dx = Code_GetArgFloat(arg, 0) - Code_GetArgFloat(arg, 2);
  const float dy = Code_GetArgFloat(arg, 1) - Code_GetArgFloat(arg, 3);
  // The rim counts: an offset of (3, 4) has length 5 and hits with radius 5. A negative radius
  // matches nothing, because the root is not negative.
  SetHit(Result, std::sqrt(dx * dx + dy * dy) <= Code_GetArgFloat(arg, 4) ? 1 : 0);
}

// All four corners of the source pass: 1; some: 2; none: 0.
template <typename Inside>
int Corners(float sx1, float sy1, float sx2, float sy2, Inside inside) {
  // Each test adds 1 when true, so n runs from 0 to 4. Only the source's corners are tried, not
  // points of the other shape.
  const int n = inside(sx1, sy1) + inside(sx2, sy1) + inside(sx2, sy2) + inside(sx1, sy2);
  return n == 4 ? 1 : n > 0 ? 2 : 0;
}

void F_RectangleInRectangle(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 8) return;
  float a[8];
  for (int i = 0; i < 8; i++) a[i] = Code_GetArgFloat(arg, i);
  SetHit(Result, Corners(a[0], a[1], a[2], a[3], [&](float x, float y) { return InBox(x, y, a[4], a[5], a[6], a[7]); }));
}

void F_RectangleInTriangle(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 10) return;
  float a[10];
  for (int i = 0; i < 10; i++) a[i] = Code_GetArgFloat(arg, i);
  SetHit(Result, Corners(a[0], a[1], a[2], a[3], [&](float x, float y) {
           return Geometry_PointInTriangle(x, y, a[4], a[5], a[6], a[7], a[8], a[9]);
         }));
}

void F_RectangleInCircle(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc < 7) return;
  float a[7];
  for (int i = 0; i < 7; i++) a[i] = Code_GetArgFloat(arg, i);
  SetHit(Result, Geometry_RectangleInCircle(a[0], a[1], a[2], a[3], a[4], a[5], a[6]));
}

}  // namespace

// Writes p as p1 + u (p2 - p1) + v (p3 - p1) and solves for u and v with dot products, so the
// winding of the corners does not matter.
bool Geometry_PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3) {
  const float ax = x2 - x1, ay = y2 - y1;
  const float bx = x3 - x1, by = y3 - y1;
  const float cx = px - x1, cy = py - y1;
  const float aa = ax * ax + ay * ay;
  const float ab = ax * bx + ay * by;
  const float bb = bx * bx + by * by;
  const float ca = cx * ax + cy * ay;
  const float cb = cx * bx + cy * by;
  // The divisor is the square of twice the area. For a triangle without area it is 0, and where
  // the products cancel exactly u and v become NaN, which fails the comparisons below.
  const float k = 1.0f / (aa * bb - ab * ab);
  const float v = (aa * cb - ca * ab) * k;
  const float u = (bb * ca - cb * ab) * k;
  // For (0, 0), (10, 0), (0, 10) the point (2, 3) gives u 0.2 and v 0.3 and is inside; (8, 8) sums
  // to 1.6 and is not.
  return v >= 0.0f && u >= 0.0f && u + v < 1.0f;
}

int Geometry_RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float radius) {
  // Comparing squares avoids a root, but also drops the sign of the radius: -5 acts like 5.
  const float r2 = radius * radius;
  const auto within = [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r2; };
  // Clamping the centre to the rectangle yields its nearest point, provided the corners are
  // ordered. For a rectangle 0 to 10 and centre (13, 4) that is (10, 4), 3 away, so radius 2
  // misses.
  const float nx = std::min(sx2, std::max(cx, sx1));
  const float ny = std::min(sy2, std::max(cy, sy1));
  if (!within(nx, ny)) return 0;
  // A circle is convex, so four corners inside put the whole rectangle inside. Otherwise the
  // answer is 2 even with no corner inside, as for a small circle in the middle of a large
  // rectangle.
  return Corners(sx1, sy1, sx2, sy2, within) == 1 ? 1 : 2;
}

// The number in each row equals the smallest argc its function accepts, so the two must change
// together.
static const BuiltinRecord g_CollisionFunctions[] = {
    {"collision_point", F_CollisionPoint, 5},
    {"collision_rectangle", F_CollisionRectangle, 7},
    {"collision_circle", F_CollisionCircle, 6},
    {"collision_ellipse", F_CollisionEllipse, 7},
    {"collision_line", F_CollisionLine, 7},
    {"instance_position", F_InstancePosition, 3},
    {"position_meeting", F_PositionMeeting, 3},
    {"position_empty", F_PositionEmpty, 2},
    {"position_destroy", F_PositionDestroy, 2},
    {"position_change", F_PositionChange, 4},
    {"distance_to_point", F_DistanceToPoint, 2},
    {"distance_to_object", F_DistanceToObject, 1},
    {"point_in_rectangle", F_PointInRectangle, 6},
    {"point_in_triangle", F_PointInTriangle, 8},
    {"point_in_circle", F_PointInCircle, 5},
    {"rectangle_in_rectangle", F_RectangleInRectangle, 8},
    {"rectangle_in_triangle", F_RectangleInTriangle, 10},
    {"rectangle_in_circle", F_RectangleInCircle, 7},
};
void Function_Collision_Register() { Code_Function_AddTable(g_CollisionFunctions); }
