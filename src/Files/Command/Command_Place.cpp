// The placement, position and collision commands: which instances a spot, a
// point or a shape meets.
#include <cmath>

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Command/Commands.h"
#include "Files/Command/Command_Targets.h"

namespace {

// Runs test with the instance standing at x, y, then puts it back.
template <typename Test>
auto ProbeAt(CInstance* inst, float x, float y, Test test) {
  // The instance really moves for the length of the test, so whatever the test reads of it,
  // position included, is that of the probed spot.
  const float oldX = inst->m_x;
  const float oldY = inst->m_y;
  inst->SetPosition(x, y);
  const auto result = test();
  // A return inside the test only leaves the lambda, so a walk that stops early still comes
  // through here and the instance gets its old coordinates back.
  inst->SetPosition(oldX, oldY);
  return result;
}

// 1 when no instance of the active list (solid ones only, unless all) meets inst.
int PlaceClear(CInstance* inst, float x, float y, bool all) {
  // Without an instance nothing can be met, so the spot counts as clear.
  if (inst == nullptr) return 1;
  return ProbeAt(inst, x, y, [&] {
    int clear = 1;
    Command_ForEachInList(*g_Instances.pRunList, [&](CInstance* other) {
      // Returning true passes over this instance and goes on with the next; it does not report a
      // hit.
      if (!Command_IsActive(other) || (!all && !other->m_solid)) return true;
      if (Instance_CollideInstance(inst, other, true) != 0) clear = 0;
      // One hit settles the answer, so the walk ends there.
      return clear != 0;
    });
    return clear;
  });
}

// The walk of the collision commands: the first instance of the target that
// passes test, the caller skipped with notMe.
template <typename Test>
CInstance* CollisionWalk(CInstance* inst, int32_t target, bool notMe, Test test) {
  // A target that is the caller's own id can only yield the caller, which notMe rules out, so no
  // walk is needed.
  if (target >= kFirstInstanceId && notMe && inst != nullptr && inst->m_id == target) return nullptr;
  CInstance* found = nullptr;
  Command_ForEachTarget(target, [&](CInstance* other) {
    // Still needed for the other kinds of target: with -3 or an object index the caller may be
    // among the instances walked.
    if (notMe && other == inst) return true;
    if (test(other) != 0) found = other;
    return found == nullptr;
  });
  return found;
}

}  // namespace

// Only solid instances block here. With a lone non-solid instance on the spot this gives 1 while
// Command_PlaceEmpty gives 0.
int Command_PlaceFree(CInstance* inst, float x, float y) { return PlaceClear(inst, x, y, false); }

int Command_PlaceEmpty(CInstance* inst, float x, float y) { return PlaceClear(inst, x, y, true); }

// Gives the first hit in walk order, or null. The target is walked while inst stands at the probed
// spot, and inst is back in place before the result is returned.
CInstance* Command_InstancePlace(CInstance* inst, int32_t target, float x, float y) {
  if (inst == nullptr) return nullptr;
  // The spot is rounded down to whole coordinates, so 10.7 becomes 10 and -0.5 becomes -1;
  // Command_PlaceFree and Command_PlaceEmpty probe the exact spot.
  return ProbeAt(inst, std::floor(x), std::floor(y), [&] {
    CInstance* found = nullptr;
    Command_ForEachTarget(target, [&](CInstance* other) {
      if (Instance_CollideInstance(inst, other, true) != 0) found = other;
      return found == nullptr;
    });
    return found;
  });
}

// Here 1 means that something was met, the reverse of Command_PlaceFree.
int Command_PlaceMeeting(CInstance* inst, int32_t target, float x, float y) {
  return Command_InstancePlace(inst, target, x, y) != nullptr ? 1 : 0;
}

// No instance is moved, as the point itself is tested, with its fraction kept.
CInstance* Command_InstancePosition(int32_t target, float x, float y) {
  CInstance* found = nullptr;
  Command_ForEachTarget(target, [&](CInstance* other) {
    if (Instance_CollidePoint(other, true, x, y) != 0) found = other;
    return found == nullptr;
  });
  return found;
}

int Command_PositionMeeting(int32_t target, float x, float y) {
  return Command_InstancePosition(target, x, y) != nullptr ? 1 : 0;
}

// inst serves only to leave the caller out under notMe; a null inst leaves nobody out.
CInstance* Command_CollisionPoint(CInstance* inst, int32_t target, bool precise, bool notMe, float x, float y) {
  return CollisionWalk(inst, target, notMe, [&](CInstance* other) { return Instance_CollidePoint(other, precise, x, y); });
}

CInstance* Command_CollisionRectangle(CInstance* inst, int32_t target, bool precise, bool notMe, float x1, float y1,
                                      float x2, float y2) {
  return CollisionWalk(inst, target, notMe,
                       [&](CInstance* other) { return Instance_CollideRectangle(other, precise, x1, y1, x2, y2); });
}

CInstance* Command_CollisionEllipse(CInstance* inst, int32_t target, bool precise, bool notMe, float x1, float y1,
                                    float x2, float y2) {
  return CollisionWalk(inst, target, notMe,
                       [&](CInstance* other) { return Instance_CollideEllipse(other, precise, x1, y1, x2, y2); });
}

// The result is the first instance in walk order that the line meets, not the one nearest to x1,
// y1.
CInstance* Command_CollisionLine(CInstance* inst, int32_t target, bool precise, bool notMe, float x1, float y1,
                                 float x2, float y2) {
  return CollisionWalk(inst, target, notMe,
                       [&](CInstance* other) { return Instance_CollideLine(other, precise, x1, y1, x2, y2); });
}
