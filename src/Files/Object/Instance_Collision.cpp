#include "Files/Object/Instance_Collision.h"

#include <algorithm>
#include <cmath>

#include "Files/Base/RealToInt.h"
#include "Files/Base/Matrix.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Object/Instance_Skeleton.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

// The sprite when it exists and has frames.
const CSprite* SpriteWithFrames(const CInstance* inst) {
  const CSprite* const sprite = Instance_GetCollisionSprite(inst);
  return (sprite != nullptr && sprite->m_numFrames > 0) ? sprite : nullptr;
}

// The instance as the pixel tests see it: rounded position, scales, angle and box.
SpritePose PoseOf(const CInstance* inst) {
  SpritePose pose;
  pose.x = float(Motion_Round(inst->m_x));
  pose.y = float(Motion_Round(inst->m_y));
  pose.xScale = inst->m_imageXScale;
  pose.yScale = inst->m_imageYScale;
  pose.angle = inst->m_imageAngle;
  pose.left = inst->m_bboxLeft;
  pose.top = inst->m_bboxTop;
  pose.right = inst->m_bboxRight;
  pose.bottom = inst->m_bboxBottom;
  return pose;
}

int32_t FrameOf(const CInstance* inst) { return Real_QuantityToInt32(inst->m_imageIndex); }

// An instance whose position is NaN lies nowhere: it meets nothing, though
// its box (from the position rounded) may lie at the origin.
bool Nowhere(const CInstance* inst) { return std::isnan(inst->m_x) || std::isnan(inst->m_y); }

// The coordinate just past a box's right or bottom edge; an edge at the
// 32-bit limit (an instance far out) has its neighbour all the same.
float PastEdge(int32_t edge) { return float(int64_t(edge) + 1); }

// Whether the rectangle (any corner order) misses the instance's box. A shape
// with a NaN coordinate lies nowhere: it misses every box.
bool RectangleMissesBox(const CInstance* inst, float x1, float y1, float x2, float y2) {
  if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2) || Nowhere(inst)) return true;
  return std::min(x1, x2) >= PastEdge(inst->m_bboxRight) || std::max(x1, x2) < float(inst->m_bboxLeft) ||
         std::min(y1, y2) >= PastEdge(inst->m_bboxBottom) || std::max(y1, y2) < float(inst->m_bboxTop);
}

// The edge one pixel before an exclusive edge; an edge held at the lowest
// integer (a position far beyond the range) stays there.
int32_t LastBefore(int32_t edge) { return edge > INT32_MIN ? edge - 1 : edge; }

}  // namespace

CSprite* Instance_GetCollisionSprite(const CInstance* inst) {
  return Sprite_Data(inst->m_maskIndex >= 0 ? inst->m_maskIndex : inst->m_spriteIndex);
}

void CInstance::ComputeBoundingBox() {
  const CSprite* const sprite = Instance_GetCollisionSprite(this);
  if (sprite == nullptr) {
    m_precise = false;
    m_bboxLeft = m_bboxRight = Real_QuantityToInt32(m_x);
    m_bboxTop = m_bboxBottom = Real_QuantityToInt32(m_y);
    m_bboxDirty = false;
    return;
  }
  if (sprite->m_kind == kSpriteKindSkeleton) {
    // The box of the posed skeleton's bounding boxes; the position until it
    // has been posed.
    int32_t box[4];
    if (Instance_SkeletonBox(this, box)) {
      m_bboxLeft = box[0];
      m_bboxTop = box[1];
      m_bboxRight = box[2];
      m_bboxBottom = box[3];
    } else {
      m_bboxLeft = m_bboxRight = Real_QuantityToInt32(m_x);
      m_bboxTop = m_bboxBottom = Real_QuantityToInt32(m_y);
    }
    m_precise = true;
    m_bboxDirty = false;
    return;
  }
  const double x = m_x;
  const double y = m_y;
  const double xs = m_imageXScale;
  const double ys = m_imageYScale;
  const int32_t sl = sprite->m_bboxLeft;
  const int32_t st = sprite->m_bboxTop;
  const int32_t sr = sprite->m_bboxRight;
  const int32_t sb = sprite->m_bboxBottom;
  const int32_t xo = sprite->m_xOrigin;
  const int32_t yo = sprite->m_yOrigin;
  if (m_imageAngle == 0.0f) {
    // The right and bottom edges follow from the rounded left and top edges.
    int32_t left = Motion_Round(x + xs * (sl - xo));
    int32_t right = Motion_Round(double(left) + xs * (sr - sl + 1));
    if (right < left) std::swap(left, right);
    int32_t top = Motion_Round(y + ys * (st - yo));
    int32_t bottom = Motion_Round(double(top) + ys * (sb - st + 1));
    if (bottom < top) std::swap(top, bottom);
    m_bboxLeft = left;
    m_bboxRight = LastBefore(right);
    m_bboxTop = top;
    m_bboxBottom = LastBefore(bottom);
  } else {
    const float a1 = float(xs * (std::min(sl, sr) - xo));
    const float a2 = float(xs * (std::max(sl, sr) - xo + 1));
    const float b1 = float(ys * (std::min(st, sb) - yo));
    const float b2 = float(ys * (std::max(st, sb) - yo + 1));
    const float c = std::cos(m_imageAngle * kDegToRad);
    const float s = std::sin(m_imageAngle * kDegToRad);
    m_bboxLeft = Motion_Round(x + std::min(c * a1, c * a2) + std::min(s * b1, s * b2));
    m_bboxRight = LastBefore(Motion_Round(x + std::max(c * a1, c * a2) + std::max(s * b1, s * b2)));
    m_bboxTop = Motion_Round(y + std::min(c * b1, c * b2) - std::max(s * a1, s * a2));
    m_bboxBottom = LastBefore(Motion_Round(y + std::max(c * b1, c * b2) - std::min(s * a1, s * a2)));
  }
  m_precise = sprite->m_precise != 0;
  m_bboxDirty = false;
}

void Instance_UpdateBoundingBox(CInstance* inst) {
  // A skeleton's pose follows its frame and animation, which mark nothing:
  // its posed box is asked for again before every test.
  if (inst->m_bboxDirty || Instance_CollisionSkeleton(inst) != nullptr) inst->ComputeBoundingBox();
}

int Instance_CollideInstance(CInstance* a, CInstance* b, bool precise) {
  if (a == b || a->m_marked || b->m_marked || Nowhere(a) || Nowhere(b)) return 0;
  Instance_UpdateBoundingBox(a);
  Instance_UpdateBoundingBox(b);
  if (!(b->m_bboxLeft <= a->m_bboxRight && a->m_bboxLeft <= b->m_bboxRight && b->m_bboxTop <= a->m_bboxBottom &&
        a->m_bboxTop <= b->m_bboxBottom))
    return 0;
  const CSprite* const sa = SpriteWithFrames(a);
  const CSprite* const sb = SpriteWithFrames(b);
  if (sa == nullptr || sb == nullptr) return 0;
  if (sa->m_kind == kSpriteKindSkeleton || sb->m_kind == kSpriteKindSkeleton) {
    // The side with a posed skeleton leads, whichever asks; a skeleton
    // collision sprite without a state of its own meets nothing by itself.
    if (Instance_CollisionSkeleton(a) != nullptr) return Instance_SkeletonCollideInstance(a, b);
    if (Instance_CollisionSkeleton(b) != nullptr) return Instance_SkeletonCollideInstance(b, a);
    return 0;
  }
  if (!precise || (sa->m_precise == 0 && sb->m_precise == 0)) return 1;
  return sa->CollideSprite(FrameOf(a), PoseOf(a), sb, FrameOf(b), PoseOf(b));
}

int Instance_CollidePoint(CInstance* inst, bool precise, float px, float py) {
  Instance_UpdateBoundingBox(inst);
  // A NaN point lies nowhere.
  if (std::isnan(px) || std::isnan(py) || Nowhere(inst)) return 0;
  if (px >= PastEdge(inst->m_bboxRight) || px < float(inst->m_bboxLeft) || py >= PastEdge(inst->m_bboxBottom) ||
      py < float(inst->m_bboxTop) || inst->m_marked)
    return 0;
  const CSprite* const sprite = SpriteWithFrames(inst);
  if (sprite == nullptr) return 0;
  if (sprite->m_kind == kSpriteKindSkeleton) return Instance_SkeletonCollideShape(inst, SKELETON_POINT, px, py, px, py);
  if (!precise || sprite->m_precise == 0) return 1;
  return sprite->CollidePoint(FrameOf(inst), PoseOf(inst), std::floor(px), std::floor(py));
}

int Instance_CollideRectangle(CInstance* inst, bool precise, float x1, float y1, float x2, float y2) {
  Instance_UpdateBoundingBox(inst);
  if (RectangleMissesBox(inst, x1, y1, x2, y2) || inst->m_marked) return 0;
  const CSprite* const sprite = SpriteWithFrames(inst);
  if (sprite != nullptr && sprite->m_kind == kSpriteKindSkeleton)
    return Instance_SkeletonCollideShape(inst, SKELETON_RECTANGLE, x1, y1, x2, y2);
  if (!precise || !inst->m_precise) return 1;
  if (sprite == nullptr) return 0;
  return sprite->CollideRectangle(FrameOf(inst), PoseOf(inst), Motion_Round(std::min(x1, x2)),
                                  Motion_Round(std::min(y1, y2)), Motion_Round(std::max(x1, x2)),
                                  Motion_Round(std::max(y1, y2)));
}

int Instance_CollideLine(CInstance* inst, bool precise, float x1, float y1, float x2, float y2) {
  Instance_UpdateBoundingBox(inst);
  if (RectangleMissesBox(inst, x1, y1, x2, y2) || inst->m_marked) return 0;
  if (const CSprite* const s = SpriteWithFrames(inst); s != nullptr && s->m_kind == kSpriteKindSkeleton)
    return Instance_SkeletonCollideShape(inst, SKELETON_LINE, x1, y1, x2, y2);
  // Ordered by x and clipped to the box's columns. A vertical segment never
  // needs clipping here: the rejection above keeps it inside the columns.
  float xl = x1, yl = y1, xr = x2, yr = y2;
  if (xr < xl) {
    std::swap(xl, xr);
    std::swap(yl, yr);
  }
  const float left = float(inst->m_bboxLeft);
  const float right1 = PastEdge(inst->m_bboxRight);
  if (left > xl) {
    yl += (left - xl) * (yr - yl) / (xr - xl);
    xl = left;
  }
  if (right1 < xr) {
    yr += (right1 - xr) * (yr - yl) / (xr - xl);
    xr = right1;
  }
  const float top = float(inst->m_bboxTop);
  const float bottom1 = PastEdge(inst->m_bboxBottom);
  if ((yl < top && yr < top) || (yl >= bottom1 && yr >= bottom1)) return 0;
  if (!precise || !inst->m_precise) return 1;
  const CSprite* const sprite = SpriteWithFrames(inst);
  if (sprite == nullptr) return 0;
  return sprite->CollideLine(FrameOf(inst), PoseOf(inst), float(Motion_Round(xl)), float(Motion_Round(yl)),
                             float(Motion_Round(xr)), float(Motion_Round(yr)));
}

int Instance_CollideEllipse(CInstance* inst, bool precise, float x1, float y1, float x2, float y2) {
  Instance_UpdateBoundingBox(inst);
  if (RectangleMissesBox(inst, x1, y1, x2, y2) || inst->m_marked) return 0;
  if (const CSprite* const s = SpriteWithFrames(inst); s != nullptr && s->m_kind == kSpriteKindSkeleton)
    return Instance_SkeletonCollideShape(inst, SKELETON_ELLIPSE, float(Motion_Round(x1)), float(Motion_Round(y1)),
                                         float(Motion_Round(x2)), float(Motion_Round(y2)));
  if (Motion_Round(x1) == Motion_Round(x2) || Motion_Round(y1) == Motion_Round(y2))
    return Instance_CollideRectangle(inst, precise, x1, y1, x2, y2);
  const int32_t el = Motion_Round(std::min(x1, x2));
  const int32_t et = Motion_Round(std::min(y1, y2));
  const int32_t er = Motion_Round(std::max(x1, x2));
  const int32_t eb = Motion_Round(std::max(y1, y2));
  const double cx = (double(x1) + double(x2)) / 2.0;
  const double cy = (double(y1) + double(y2)) / 2.0;
  const int32_t l = inst->m_bboxLeft, t = inst->m_bboxTop, r = inst->m_bboxRight, b = inst->m_bboxBottom;
  const bool meets = (cx >= l && cx <= r) || (cy >= t && cy <= b) || Ellipse_ContainsPoint(el, et, er, eb, l, t) ||
                     Ellipse_ContainsPoint(el, et, er, eb, l, b) || Ellipse_ContainsPoint(el, et, er, eb, r, t) ||
                     Ellipse_ContainsPoint(el, et, er, eb, r, b);
  if (!meets) return 0;
  if (!precise || !inst->m_precise) return 1;
  const CSprite* const sprite = SpriteWithFrames(inst);
  if (sprite == nullptr) return 0;
  return sprite->CollideEllipse(FrameOf(inst), PoseOf(inst), el, et, er, eb);
}

int Ellipse_ContainsPoint(int32_t l, int32_t t, int32_t r, int32_t b, double px, double py) {
  const int32_t cx = int32_t((int64_t(l) + r) / 2);
  const int32_t rx = int32_t((int64_t(r) - l) / 2);
  const int32_t cy = int32_t((int64_t(t) + b) / 2);
  const int32_t ry = int32_t((int64_t(b) - t) / 2);
  // A zero half-width would divide by zero: such an axis holds just its span.
  double sum = 0.0;
  if (rx == 0) {
    if (px < std::min(l, r) || px > std::max(l, r)) return 0;
  } else {
    const double dx = (px - cx) / rx;
    sum += dx * dx;
  }
  if (ry == 0) {
    if (py < std::min(t, b) || py > std::max(t, b)) return 0;
  } else {
    const double dy = (py - cy) / ry;
    sum += dy * dy;
  }
  return sum <= 1.0 ? 1 : 0;
}
