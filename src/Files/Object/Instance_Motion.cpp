/*
 * Keeps an instance's two descriptions of its motion, hspeed/vspeed and speed/direction, in
 * agreement, and moves instances along paths. Changing one pair recomputes the other from it, so a
 * field written directly must be followed by the matching compute call. Angles are degrees
 * counterclockwise while y grows downwards, which is why the sine terms are negated. Path
 * following keeps a position from 0 to 1 plus a start point in the instance; starting a path sets
 * these up and each advance steps them.
 */
#include "Files/Object/Instance_Motion.h"

#include <algorithm>
#include <cmath>

#include "Files/Base/Matrix.h"
#include "Files/Base/RealToInt.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Path/Path_Main.h"

namespace {

constexpr float kPi = 3.1415927f;
// Beyond this magnitude an angle is brought near the range with a remainder
// first: stepping by 360 would never end for huge values (a float that large
// does not change when 360 is subtracted).
constexpr float kAngleStepLimit = 3600000.0f;

// The path of an instance when it is following one with a positive length.
CPath* FollowedPath(const CInstance* inst) {
  // Written as a negated comparison so that a NaN length is refused too; the advance divides by
  // this length.
  if (inst->m_pathIndex < 0) return nullptr;
  CPath* const path = Path_Get(inst->m_pathIndex);
  if (path == nullptr || !(path->GetLength() > 0.0f)) return nullptr;
  return path;
}

}  // namespace

// The collision boxes and pixel tests round through here as well, so a change shifts collisions
// along with motion.
int32_t Motion_Round(double v) { return Real_QuantityRoundToInt32(v); }

// Removes trigonometric noise: a speed of 4 at direction 90 gives a cosine term near -0.0000002,
// which becomes exactly 0. A value such as 2.5 passes through unchanged.
float Motion_Snap(float v) {
  const double r = double(Motion_Round(double(v)));
  return std::fabs(double(v) - r) < 0.0001 ? float(r) : v;
}

// Direction is only read, so an instance stopped with speed 0 still remembers where it was
// heading.
void Instance_ComputeHVSpeed(CInstance* inst) {
  const float a = inst->m_direction * kDegToRad;
  inst->m_hspeed = Motion_Snap(std::cos(a) * inst->m_speed);
  inst->m_vspeed = Motion_Snap(-std::sin(a) * inst->m_speed);
  inst->m_bboxDirty = true;
}

// The resulting speed is never negative: a speed of -3 at direction 0 comes back as 3 at 180 once
// it is rebuilt from its components.
void Instance_ComputeSpeedDirection(CInstance* inst) {
  const float h = inst->m_hspeed;
  const float v = inst->m_vspeed;
  float direction;
  if (h != 0.0f) {
    const float d = std::atan2(v, h) * 180.0f / kPi;
    // With h = 3 and v = 3 (down and right) atan2 gives 45, stored as 315; v = -3 gives -45,
    // stored as 45.
    direction = d > 0.0f ? 360.0f - d : -d;
  } else if (v > 0.0f) {
    direction = 270.0f;
  } else if (v < 0.0f) {
    direction = 90.0f;
  } else {
    direction = 0.0f;
  }
  // Snapping comes first, since it can lift 359.99995 to 360, which the remainder then turns into
  // 0.
  inst->m_direction = std::fmod(Motion_Snap(direction), 360.0f);
  inst->m_speed = Motion_Snap(std::sqrt(h * h + v * v));
  inst->m_bboxDirty = true;
}

void Instance_SetSpeed(CInstance* inst, float speed) {
  if (speed == inst->m_speed) return;
  inst->m_speed = speed;
  Instance_ComputeHVSpeed(inst);
}

void Instance_SetDirection(CInstance* inst, float direction) {
  float d = direction;
  if (std::fabs(d) > kAngleStepLimit) d = std::fmod(d, 360.0f);
  while (d < 0.0f) d += 360.0f;
  while (d > 360.0f) d -= 360.0f;
  // The loops let exactly 360 through; the remainder makes it 0.
  inst->m_direction = std::fmod(d, 360.0f);
  Instance_ComputeHVSpeed(inst);
}

void Instance_SetHSpeed(CInstance* inst, float hspeed) {
  // An unchanged value must not trigger the rebuild: with both components 0 it would reset a
  // remembered direction to 0.
  if (hspeed == inst->m_hspeed) return;
  inst->m_hspeed = hspeed;
  Instance_ComputeSpeedDirection(inst);
}

void Instance_SetVSpeed(CInstance* inst, float vspeed) {
  if (vspeed == inst->m_vspeed) return;
  inst->m_vspeed = vspeed;
  Instance_ComputeSpeedDirection(inst);
}

void Instance_AddMotion(CInstance* inst, float dir, float len) {
  const float a = dir * kDegToRad;
  inst->m_hspeed += std::cos(a) * len;
  inst->m_vspeed -= std::sin(a) * len;
  Instance_ComputeSpeedDirection(inst);
}

void Instance_ApplyFrictionGravity(CInstance* inst) {
  const float f = inst->m_friction;
  if (f != 0.0f) {
    const float s = inst->m_speed;
    // Friction works on the size of the speed, whatever its sign: with friction 1, 3 becomes 2 and
    // -3 becomes -2. A negative friction accelerates, but not from rest.
    const float n = s > 0.0f ? s - f : s + f;
    // Friction slows down to a stop; it never reverses the motion.
    if ((s > 0.0f && n < 0.0f) || (s < 0.0f && n > 0.0f)) {
      inst->m_speed = 0.0f;
      Instance_ComputeHVSpeed(inst);
    } else if (s != 0.0f && n != s) {
      inst->m_speed = n;
      Instance_ComputeHVSpeed(inst);
    }
  }
  // Gravity is added after friction, so this step's pull is not braked until the next one.
  if (inst->m_gravity != 0.0f) Instance_AddMotion(inst, inst->m_gravityDirection, inst->m_gravity);
}

void Instance_StartPath(CInstance* inst, int32_t index, bool relative, int32_t endAction, float speed, float scale,
                        float orientation) {
  inst->m_pathIndex = index;
  if (index < 0) return;
  const CPath* const path = Path_Get(index);
  if (path == nullptr || !(path->GetLength() > 0.0f) || scale < 0.0f) {
    inst->m_pathIndex = -1;
    return;
  }
  inst->m_pathSpeed = speed;
  inst->m_pathPosition = speed < 0.0f ? 1.0f : 0.0f;
  inst->m_pathScale = scale;
  inst->m_pathPositionPrevious = inst->m_pathPosition;
  inst->m_pathOrientation = orientation;
  inst->m_pathEndAction = endAction;
  if (!relative) {
    const double p = inst->m_pathPosition;
    inst->SetPosition(path->GetX(p), path->GetY(p));
  }
  // Taken after any jump to the path, because every later position is an offset from this point.
  inst->m_pathXStart = inst->m_x;
  inst->m_pathYStart = inst->m_y;
}

int Instance_AdvancePath(CInstance* inst) {
  const CPath* const path = FollowedPath(inst);
  if (path == nullptr) return 0;
  const float theta = inst->m_pathOrientation * kDegToRad;
  const float c = std::cos(theta);
  const float s = std::sin(theta);

  float px, py, ps;
  path->GetPosition(inst->m_pathPosition, &px, &py, &ps);
  // The point's speed is a percentage. Dividing by the scale keeps the pace on screen: speed 4 at
  // 100 percent on a length of 200 steps 0.02, and at scale 2 only 0.01.
  ps = ps / (inst->m_pathScale * 100.0f);
  // A path scaled to 0 makes the step infinite: it reaches the end it runs
  // to. A step of no number at all (a speed of 0 times that) moves nothing.
  // Either way the instance stays on the path, at its start point.
  const float step = inst->m_pathSpeed * ps / path->GetLength();
  const bool endless = std::isinf(step);
  if (endless)
    inst->m_pathPosition = step > 0.0f ? 1.0f : 0.0f;
  else if (!std::isnan(step))
    inst->m_pathPosition += step;

  int result = 0;
  const float pos = inst->m_pathPosition;
  if (pos >= 1.0f || pos <= 0.0f) {
    result = inst->m_pathSpeed != 0.0f ? 1 : 0;
    switch (inst->m_pathEndAction) {
      case kPathActionRestart:
        // The overshoot is kept: 1.02 goes on at 0.02, and -0.02 at 0.98.
        inst->m_pathPosition = pos >= 0.0f ? pos - 1.0f : pos + 1.0f;
        break;
      case kPathActionContinue: {
        // The next lap begins where this one ended, so the start point shifts by the path's
        // end-to-start offset, rotated and scaled like the path itself.
        const float dx = path->GetX(1.0) - path->GetX(0.0);
        const float dy = path->GetY(1.0) - path->GetY(0.0);
        const float rx = (c * dx + s * dy) * inst->m_pathScale;
        const float ry = (c * dy - s * dx) * inst->m_pathScale;
        if (pos >= 0.0f) {
          inst->m_pathPosition = pos - 1.0f;
          inst->m_pathXStart += rx;
          inst->m_pathYStart += ry;
        } else {
          inst->m_pathPosition = pos + 1.0f;
          inst->m_pathXStart -= rx;
          inst->m_pathYStart -= ry;
        }
        break;
      }
      case kPathActionReverse:
        if (pos >= 0.0f) {
          // The sign is forced rather than flipped, and the overshoot is mirrored: 1.02 becomes
          // 0.98 running backwards.
          inst->m_pathSpeed = -std::fabs(inst->m_pathSpeed);
          inst->m_pathPosition = 2.0f - pos;
        } else {
          inst->m_pathSpeed = std::fabs(inst->m_pathSpeed);
          inst->m_pathPosition = -pos;
        }
        break;
      default:  // stop, and any unknown action
        // With speed 0 the instance stays on its path, so one resting at position 0 is not
        // dropped. After a stop the local path pointer still places it for this last step.
        if (inst->m_pathSpeed != 0.0f) {
          inst->m_pathIndex = -1;
          inst->m_pathPosition = 1.0f;
        }
        break;
    }
    // An endless backward step arrives here as 0, which the branches above can turn into -1 or 2.
    if (endless) inst->m_pathPosition = std::clamp(inst->m_pathPosition, 0.0f, 1.0f);
  }

  path->GetPosition(inst->m_pathPosition, &px, &py, &ps);
  const float u = px - path->GetX(0.0);
  const float v = py - path->GetY(0.0);
  // Rotates the offset from the path's first point: at orientation 90 an offset of (10, 0) becomes
  // (0, -10), which is up.
  const float X = inst->m_pathXStart + (c * u + s * v) * inst->m_pathScale;
  const float Y = inst->m_pathYStart + (c * v - s * u) * inst->m_pathScale;

  // The step's motion shows as the direction of travel; the instance itself
  // is moved by the path, not by its speed.
  if (X - inst->m_x != inst->m_hspeed) {
    // Both components hold the displacement only long enough to derive the direction; clearing the
    // speed below zeroes them again, so ordinary motion does not add to the path's.
    inst->m_hspeed = X - inst->m_x;
    Instance_ComputeSpeedDirection(inst);
  }
  if (Y - inst->m_y != inst->m_vspeed) {
    inst->m_vspeed = Y - inst->m_y;
    Instance_ComputeSpeedDirection(inst);
  }
  if (inst->m_speed != 0.0f) {
    inst->m_speed = 0.0f;
    Instance_ComputeHVSpeed(inst);
  }
  if (X != inst->m_x || Y != inst->m_y) {
    inst->m_x = X;
    inst->m_y = Y;
    inst->m_bboxDirty = true;
  }
  return result;
}
