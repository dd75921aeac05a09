// The motion commands: moving an instance towards a point, onto a grid,
// around the room, into contact with or out of other instances, and bouncing
// it off them.
#include <cmath>

#include "Files/Base/Matrix.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Room/Room_Class.h"
#include "Files/Command/Commands.h"
#include "Files/Command/Command_Targets.h"
#include "Files/Base/RunState.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

int FreeAt(CInstance* inst, bool all, float x, float y) {
  return all ? Command_PlaceEmpty(inst, x, y) : Command_PlaceFree(inst, x, y);
}

// rnd(distance), or 1000 for a distance of 0 or less.
int32_t StepLimit(float distance) { return distance <= 0.0f ? 1000 : Motion_Round(distance); }

// Whether a step leaves the position where it was: one too small for a
// single-precision position that far out, or a position that is no number.
// Every later step then leaves it there too.
bool SameSpot(float x, float y, float oldX, float oldY) {
  const auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  return same(x, oldX) && same(y, oldY);
}

// How many contact steps pass between two looks ahead.
constexpr int32_t kAheadCheckSteps = 256;

// Whether no instance that counts (the solid ones, or every one with all) can
// meet inst anywhere further along the step: each lies wholly behind its box on
// an axis along which the step only moves it further away. A box follows its
// position and never moves back along the step, so what lies behind stays.
bool NothingAhead(CInstance* inst, bool all, float dx, float dy) {
  Instance_UpdateBoundingBox(inst);
  bool clear = true;
  Command_ForEachInList(*g_Instances.pRunList, [&](CInstance* other) {
    if (other == inst || !Command_IsActive(other) || (!all && !other->m_solid)) return true;
    Instance_UpdateBoundingBox(other);
    clear = (dx > 0.0f && other->m_bboxRight < inst->m_bboxLeft) || (dx < 0.0f && other->m_bboxLeft > inst->m_bboxRight) ||
            (dy > 0.0f && other->m_bboxBottom < inst->m_bboxTop) || (dy < 0.0f && other->m_bboxTop > inst->m_bboxBottom);
    return clear;
  });
  return clear;
}

// The last direction of a bounce probe: from base, 10 degrees at a time in
// turn (-10 clockwise, +10 anticlockwise), at most 35 probes, until the spot
// one speed-length away is free. hit is set by every blocked probe.
float BounceProbe(CInstance* inst, bool all, float base, float turn, bool* hit) {
  float a = base;
  for (int32_t i = 1; i <= 35; i++) {
    a = base + turn * float(i);
    const float r = a * kDegToRad;
    if (FreeAt(inst, all, inst->m_x + std::cos(r) * inst->m_speed, inst->m_y - std::sin(r) * inst->m_speed) != 0)
      break;
    *hit = true;
  }
  return a;
}

}  // namespace

void Command_MoveTowardsPoint(CInstance* inst, float x, float y, float speed) {
  if (inst == nullptr) return;
  Instance_SetHSpeed(inst, x - inst->m_x);
  Instance_SetVSpeed(inst, y - inst->m_y);
  Instance_SetSpeed(inst, speed);
}

void Command_MoveSnap(CInstance* inst, float hsnap, float vsnap) {
  if (inst == nullptr) return;
  float x = inst->m_x;
  float y = inst->m_y;
  if (hsnap > 0.0f) x = float(Motion_Round(double(x) / double(hsnap))) * hsnap;
  if (vsnap > 0.0f) y = float(Motion_Round(double(y) / double(vsnap))) * vsnap;
  inst->SetPosition(x, y);
}

void Command_MoveWrap(CInstance* inst, bool horizontal, bool vertical) {
  if (inst == nullptr || g_RunState.pRoom == nullptr) return;
  const CSprite* const sprite = Sprite_Data(inst->m_spriteIndex);
  const float width = sprite != nullptr ? float(sprite->m_width) * inst->m_imageXScale : 0.0f;
  const float height = sprite != nullptr ? float(sprite->m_height) * inst->m_imageYScale : 0.0f;
  const float roomWidth = float(g_RunState.pRoom->m_width);
  const float roomHeight = float(g_RunState.pRoom->m_height);
  float x = inst->m_x;
  float y = inst->m_y;
  if (horizontal) {
    if (inst->m_hspeed < 0.0f && x < 0.0f) {
      x = roomWidth + x + width;
    } else if (inst->m_hspeed > 0.0f && x >= roomWidth) {
      x = x - roomWidth - width;
    }
  }
  if (vertical) {
    if (inst->m_vspeed < 0.0f && y < 0.0f) {
      y = roomHeight + y + height;
    } else if (inst->m_vspeed > 0.0f && y >= roomHeight) {
      y = y - roomHeight - height;
    }
  }
  inst->SetPosition(x, y);
}

void Command_MoveContact(CInstance* inst, bool all, float direction, float distance) {
  if (inst == nullptr) return;
  const int32_t limit = StepLimit(distance);
  const float r = direction * kDegToRad;
  const float dx = std::cos(r);
  const float dy = -std::sin(r);
  if (FreeAt(inst, all, inst->m_x, inst->m_y) == 0) return;
  for (int32_t i = 0; i < limit; i++) {
    const float x = inst->m_x + dx;
    const float y = inst->m_y + dy;
    if (SameSpot(x, y, inst->m_x, inst->m_y)) return;
    if (FreeAt(inst, all, x, y) == 0) return;
    inst->SetPosition(x, y);
    if (i % kAheadCheckSteps == kAheadCheckSteps - 1 && NothingAhead(inst, all, dx, dy)) {
      // Every further spot is free: only the sums of the steps remain.
      float fx = x, fy = y;
      for (++i; i < limit; i++) {
        const float nx = fx + dx, ny = fy + dy;
        if (SameSpot(nx, ny, fx, fy)) break;
        fx = nx;
        fy = ny;
      }
      inst->SetPosition(fx, fy);
      return;
    }
  }
}

void Command_MoveOutside(CInstance* inst, bool all, float direction, float distance) {
  if (inst == nullptr) return;
  const int32_t limit = StepLimit(distance);
  const float r = direction * kDegToRad;
  const float dx = std::cos(r);
  const float dy = -std::sin(r);
  for (int32_t i = 0; i < limit && FreeAt(inst, all, inst->m_x, inst->m_y) == 0; i++) {
    const float x = inst->m_x + dx;
    const float y = inst->m_y + dy;
    // A step that does not move leaves the instance inside for every step left.
    if (SameSpot(x, y, inst->m_x, inst->m_y)) return;
    inst->SetPosition(x, y);
  }
}

void Command_MoveBounce(CInstance* inst, bool advanced, bool all) {
  if (inst == nullptr) return;
  bool hit = false;
  if (FreeAt(inst, all, inst->m_x, inst->m_y) == 0) {
    inst->SetPosition(inst->m_xPrevious, inst->m_yPrevious);
    hit = true;
  }
  if (advanced) {
    const float base = float(Motion_Round(double(inst->m_direction) / 10.0) * 10);
    const float a = BounceProbe(inst, all, base, -10.0f, &hit);
    const float b = BounceProbe(inst, all, base, 10.0f, &hit);
    if (hit) Instance_SetDirection(inst, a + b + 180.0f - base);
    return;
  }
  const float x = inst->m_x;
  const float y = inst->m_y;
  const bool o = FreeAt(inst, all, x + inst->m_hspeed, y) != 0;
  const bool t = FreeAt(inst, all, x, y + inst->m_vspeed) != 0;
  const bool u = FreeAt(inst, all, x + inst->m_hspeed, y + inst->m_vspeed) != 0;
  if ((!o && !t) || (o && t && !u)) {
    Instance_SetHSpeed(inst, -inst->m_hspeed);
    Instance_SetVSpeed(inst, -inst->m_vspeed);
  } else if (!o) {
    Instance_SetHSpeed(inst, -inst->m_hspeed);
  } else if (!t) {
    Instance_SetVSpeed(inst, -inst->m_vspeed);
  }
}
