#include "Files/Motion/Motion_Planning.h"

#include <algorithm>
#include <cmath>

#include "Files/Base/Matrix.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Path/Path_Class.h"
#include "Files/Command/Commands.h"
#include "Memory/MemoryManager.h"

MotionPlanningSettings g_MotionPlanning;

namespace {

constexpr float kPathPointSpeed = 100.0f;
// Steps in a row that leave the path's length unchanged before a potential
// path gives up.
constexpr int32_t kMaxStillSteps = 100;
// A potential path caught in a cycle only repeats the cycle's points until
// its length passes the limit or stops growing: with a limit of infinity
// that is tens of millions of points. The repeated points are copied
// without testing collisions, and no further than this many points in all.
constexpr int32_t kMaxRepeatedPoints = 200000;

bool SpotFree(CInstance* inst, int32_t target, bool checkAll, float x, float y) {
  if (target == kTargetAll)
    return (checkAll ? Command_PlaceEmpty(inst, x, y) : Command_PlaceFree(inst, x, y)) != 0;
  return Command_InstancePlace(inst, target, x, y) == nullptr;
}

// Turns towards the spot and moves there.
void StepTo(CInstance* inst, float x, float y) {
  Instance_SetDirection(inst, MotionPlanning_PointDirection(inst->m_x, inst->m_y, x, y));
  inst->SetPosition(x, y);
}

bool TryDirection(CInstance* inst, int32_t target, bool checkAll, float dir, float stepsize) {
  if (MotionPlanning_AngleDifference(dir, inst->m_direction) > g_MotionPlanning.maxRotation) return false;
  const float r = dir * kDegToRad;
  const float c = std::cos(r);
  const float s = -std::sin(r);
  const float ahead = g_MotionPlanning.ahead * stepsize;
  if (!SpotFree(inst, target, checkAll, inst->m_x + c * ahead, inst->m_y + s * ahead)) return false;
  const float x = inst->m_x + c * stepsize;
  const float y = inst->m_y + s * stepsize;
  if (!SpotFree(inst, target, checkAll, x, y)) return false;
  Instance_SetDirection(inst, dir);
  inst->SetPosition(x, y);
  return true;
}

// Where the instance stood and faced before a path was planned.
struct SavedPlace {
  float x, y, direction;
  void Restore(CInstance* inst) const {
    inst->SetPosition(x, y);
    Instance_SetDirection(inst, direction);
  }
};

void StartPath(CPath* path) {
  path->ClearPoints();
  path->SetKind(kPathStraight);
  path->SetClosed(false);
}

// The points of a path being planned, held apart until the plan ends: a
// path recomputes itself whenever it is given a point, which a plan of many
// steps cannot afford. The length is the one the straight open path will
// have, summed the same way.
class PlannedPoints {
 public:
  PlannedPoints() = default;
  PlannedPoints(const PlannedPoints&) = delete;
  PlannedPoints& operator=(const PlannedPoints&) = delete;
  ~PlannedPoints() { MemoryManager::Free(m_pPoints); }

  void Add(float x, float y) {
    if (m_Count == m_Capacity) {
      if (m_Capacity >= kMaxPlannedPoints) return;
      const int32_t grown = int32_t(std::min<int64_t>(int64_t(m_Capacity) + m_Capacity / 2 + 16, kMaxPlannedPoints));
      MemoryManager::ResizeArray(&m_pPoints, m_Capacity, grown, __FILE__, __LINE__);
      m_Capacity = grown;
    }
    if (m_Count > 0) {
      const float dx = x - m_pPoints[m_Count - 1].x;
      const float dy = y - m_pPoints[m_Count - 1].y;
      m_Length = m_Length + std::sqrt(dx * dx + dy * dy);
    }
    m_pPoints[m_Count++] = {x, y, kPathPointSpeed};
  }
  float Length() const { return m_Length; }
  int32_t Count() const { return m_Count; }
  const PathPoint& At(int32_t i) const { return m_pPoints[i]; }
  void HandTo(CPath* path) const { path->AddPoints(m_pPoints, m_Count); }

 private:
  // As many as one memory-manager block holds.
  static constexpr int64_t kMaxPlannedPoints = 0x7FFFFFFF / int64_t(sizeof(PathPoint));
  PathPoint* m_pPoints = nullptr;
  int32_t m_Count = 0;
  int32_t m_Capacity = 0;
  float m_Length = 0.0f;
};

}  // namespace

void MotionPlanning_SetSettings(float maxRotation, float rotationStep, float ahead, bool onSpot) {
  g_MotionPlanning.maxRotation = std::max(maxRotation, 1.0f);
  g_MotionPlanning.rotationStep = std::max(rotationStep, 1.0f);
  g_MotionPlanning.ahead = std::max(ahead, 1.0f);
  g_MotionPlanning.onSpot = onSpot;
}

float MotionPlanning_PointDirection(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1;
  if (dx == 0.0f) {
    if (y2 > y1) return 270.0f;
    if (y2 < y1) return 90.0f;
    return 0.0f;
  }
  const float a = std::atan2(y2 - y1, dx) / kDegToRad;
  return a <= 0.0f ? -a : 360.0f - a;
}

float MotionPlanning_AngleDifference(float a, float b) {
  const auto wrap = [](float v) {
    v = std::fmod(v, 360.0f);
    return v < 0.0f ? v + 360.0f : v;
  };
  float d = std::fabs(wrap(b) - wrap(a));
  if (d > 180.0f) d = 360.0f - d;
  return d;
}

int MotionPlanning_LinearStep(CInstance* inst, int32_t target, bool checkAll, float xgoal, float ygoal,
                              float stepsize) {
  if (inst->m_x == xgoal && inst->m_y == ygoal) return 1;
  const float dx = xgoal - inst->m_x;
  const float dy = ygoal - inst->m_y;
  const float dist = std::sqrt(dx * dx + dy * dy);
  int result = 1;
  float x = xgoal;
  float y = ygoal;
  if (stepsize < dist) {
    x = inst->m_x + dx * stepsize / dist;
    y = inst->m_y + dy * stepsize / dist;
    result = 0;
  }
  if (SpotFree(inst, target, checkAll, x, y)) StepTo(inst, x, y);
  return result;
}

int MotionPlanning_PotentialStep(CInstance* inst, int32_t target, bool checkAll, float xgoal, float ygoal,
                                 float stepsize) {
  if (inst->m_x == xgoal && inst->m_y == ygoal) return 1;
  const float dx = xgoal - inst->m_x;
  const float dy = ygoal - inst->m_y;
  if (std::sqrt(dx * dx + dy * dy) <= stepsize) {
    if (SpotFree(inst, target, checkAll, xgoal, ygoal)) StepTo(inst, xgoal, ygoal);
    return 1;
  }
  const float goal = MotionPlanning_PointDirection(inst->m_x, inst->m_y, xgoal, ygoal);
  for (float k = 0.0f; k < 180.0f; k += g_MotionPlanning.rotationStep) {
    if (TryDirection(inst, target, checkAll, goal - k, stepsize)) return 0;
    if (TryDirection(inst, target, checkAll, goal + k, stepsize)) return 0;
  }
  if (g_MotionPlanning.onSpot) Instance_SetDirection(inst, inst->m_direction + g_MotionPlanning.maxRotation);
  return 0;
}

int MotionPlanning_LinearPath(CPath* path, CInstance* inst, int32_t target, bool checkAll, float xgoal, float ygoal,
                              float stepsize) {
  if (path == nullptr || inst == nullptr || !(stepsize > 0.0f)) return 0;
  const SavedPlace saved{inst->m_x, inst->m_y, inst->m_direction};
  StartPath(path);
  PlannedPoints points;
  int reached = 0;
  for (;;) {
    const float x = inst->m_x;
    const float y = inst->m_y;
    points.Add(x, y);
    if (MotionPlanning_LinearStep(inst, target, checkAll, xgoal, ygoal, stepsize) == 1) {
      reached = 1;
      break;
    }
    if (inst->m_x == x && inst->m_y == y) break;
  }
  // Where the last step left the instance: the goal, or short of it when the
  // goal was within reach but taken.
  if (reached) points.Add(inst->m_x, inst->m_y);
  points.HandTo(path);
  saved.Restore(inst);
  return reached;
}

int MotionPlanning_PotentialPath(CPath* path, CInstance* inst, int32_t target, bool checkAll, float xgoal,
                                 float ygoal, float stepsize, float factor) {
  if (path == nullptr || inst == nullptr || !(stepsize > 0.0f) || !(factor >= 1.0f)) return 0;
  const float dx = xgoal - inst->m_x;
  const float dy = ygoal - inst->m_y;
  const float limit = std::sqrt(dx * dx + dy * dy) * factor;
  // A path towards a NaN goal or with a NaN length limit could never end.
  if (std::isnan(limit)) return 0;
  const SavedPlace saved{inst->m_x, inst->m_y, inst->m_direction};
  StartPath(path);
  PlannedPoints points;
  points.Add(inst->m_x, inst->m_y);
  int reached = 0;
  int32_t still = 0;
  float length = points.Length();
  // Whether the path has grown past its limit or stayed the same too long.
  const auto ended = [&]() {
    if (points.Length() > limit) return true;
    if (points.Length() == length) {
      if (++still > kMaxStillSteps) return true;
    } else {
      still = 0;
    }
    length = points.Length();
    return false;
  };
  // A step depends only on where the instance stands and faces: once that
  // comes back, every later step repeats the ones since (found the way
  // Brent finds a cycle, comparing with a place kept at doubling steps).
  SavedPlace kept{inst->m_x, inst->m_y, inst->m_direction};
  int32_t keptAt = 0;
  int32_t span = 1;
  int32_t period = 0;
  for (;;) {
    if (MotionPlanning_PotentialStep(inst, target, checkAll, xgoal, ygoal, stepsize) == 1) {
      reached = 1;
      break;
    }
    points.Add(inst->m_x, inst->m_y);
    if (ended()) break;
    const int32_t step = points.Count() - 1;
    if (inst->m_x == kept.x && inst->m_y == kept.y && inst->m_direction == kept.direction) {
      period = step - keptAt;
      break;
    }
    if (step - keptAt == span) {
      kept = {inst->m_x, inst->m_y, inst->m_direction};
      keptAt = step;
      span = span < (1 << 29) ? span * 2 : span;
    }
  }
  // The goal is never reached in a cycle: its points only repeat.
  if (period > 0) {
    while (points.Count() < kMaxRepeatedPoints) {
      const PathPoint p = points.At(points.Count() - period);
      points.Add(p.x, p.y);
      if (ended()) break;
    }
  }
  if (reached) points.Add(inst->m_x, inst->m_y);
  points.HandTo(path);
  saved.Restore(inst);
  return reached;
}
