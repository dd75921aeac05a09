// Attractors, destroyers, deflectors and changers of a system, and the three
// region passes of the update (the attractors' pull is part of the motion).
#include <cmath>

#include "Files/Particle/Particle_Main.h"
#include "Files/Particle/Particle_Slots.h"

namespace {

// The record is value-initialised again, which also clears inUse, so inUse has to be set after the
// assignment. Setting it first would leave the slot free and the next Create would hand it out
// again.
void Reset(CParticleAttractor* a) {
  *a = CParticleAttractor{};
  a->inUse = 1;
  // Unlike the other flags, additive starts as 1, so an attractor whose force was never set
  // already has it on.
  a->additive = 1;
}
void Reset(CParticleDestroyer* d) {
  *d = CParticleDestroyer{};
  d->inUse = 1;
}
void Reset(CParticleDeflector* d) {
  *d = CParticleDeflector{};
  d->inUse = 1;
}
void Reset(CParticleChanger* c) {
  *c = CParticleChanger{};
  c->inUse = 1;
  // Type -1 is outside the type table, so ParticleType_Exists rejects it and a fresh changer does
  // nothing until ParticleChanger_Types gives it a real target.
  c->fromType = c->toType = -1;
}

// The list is chosen by a pointer to member, which also fixes T, so one body serves all four kinds
// of region. Null comes back for a missing system, an index out of range or a slot that is free,
// and the setters below then do nothing.
template <typename T>
T* Get(ParticleSlots<T> CParticleSystem::*list, int32_t ps, int32_t index) {
  CParticleSystem* system = ParticleSystem_Get(ps);
  return system != nullptr ? ParticleSlots_Get(system->*list, index) : nullptr;
}

// Takes the first free slot or appends one, then applies the defaults of the kind through the
// matching Reset. Returns -1 when the system does not exist.
template <typename T>
int32_t Create(ParticleSlots<T> CParticleSystem::*list, int32_t ps) {
  CParticleSystem* system = ParticleSystem_Get(ps);
  if (system == nullptr) return -1;
  const int32_t index = ParticleSlots_Take(system->*list);
  // The item's address is formed only after the take, because appending resizes the array and may
  // replace the items pointer.
  Reset(&(system->*list).items[index]);
  return index;
}

// Frees the whole array rather than marking slots, so every index handed out before becomes
// invalid and the next Create starts again at 0.
template <typename T>
void DestroyAll(ParticleSlots<T> CParticleSystem::*list, int32_t ps) {
  if (CParticleSystem* system = ParticleSystem_Get(ps)) ParticleSlots_Free(system->*list);
}

// A region acts when in use with a proper rectangle.
template <typename T>
bool Acts(const T& r) {
  // The strict comparisons reject an empty or reversed rectangle. They also keep the widths that
  // InShape divides by above zero, so this test has to come before InShape.
  return r.inUse == 1 && r.xMin < r.xMax && r.yMin < r.yMax;
}

// All four edges count as inside.
template <typename T>
bool InRectangle(const T& r, float x, float y) {
  return x >= r.xMin && x <= r.xMax && y >= r.yMin && y <= r.yMax;
}

// Whether (x, y) inside the rectangle lies in its ellipse (shape 1) or
// diamond (shape 2); any other shape holds the whole rectangle.
template <typename T>
bool InShape(const T& r, int32_t shape, float x, float y) {
  // Scales the offset from the centre so that the edges lie at -1 and 1. In a rectangle from 0 to
  // 10 both ways, the point (9, 7.5) gives 0.8 and 0.5: the ellipse sum is 0.64 + 0.25 = 0.89,
  // inside, while the diamond sum is 1.3, outside.
  const float nx = 2.0f * (x - (r.xMin + r.xMax) / 2.0f) / (r.xMax - r.xMin);
  const float ny = 2.0f * (y - (r.yMin + r.yMax) / 2.0f) / (r.yMax - r.yMin);
  if (shape == 1) return nx * nx + ny * ny <= 1.0f;
  if (shape == 2) return std::fabs(nx) + std::fabs(ny) <= 1.0f;
  return true;
}

}  // namespace

// --- Attractors -------------------------------------------------------------------

int32_t ParticleAttractor_Create(int32_t ps) { return Create(&CParticleSystem::attractors, ps); }
// Only marks the slot free. The array keeps its length and the other indices stay valid, but a
// later Create may give this index to a new attractor, so callers should drop it.
void ParticleAttractor_Destroy(int32_t ps, int32_t index) {
  if (auto* a = Get(&CParticleSystem::attractors, ps, index)) a->inUse = 0;
}
void ParticleAttractor_DestroyAll(int32_t ps) { DestroyAll(&CParticleSystem::attractors, ps); }
bool ParticleAttractor_Exists(int32_t ps, int32_t index) {
  return Get(&CParticleSystem::attractors, ps, index) != nullptr;
}
// Goes back to the defaults while keeping the slot in use, so the index remains valid. The
// position and the force settings are lost.
void ParticleAttractor_Clear(int32_t ps, int32_t index) {
  if (auto* a = Get(&CParticleSystem::attractors, ps, index)) Reset(a);
}
void ParticleAttractor_Position(int32_t ps, int32_t index, float x, float y) {
  if (auto* a = Get(&CParticleSystem::attractors, ps, index)) {
    a->x = x;
    a->y = y;
  }
}
void ParticleAttractor_Force(int32_t ps, int32_t index, float force, float distance, int32_t kind, bool additive) {
  if (auto* a = Get(&CParticleSystem::attractors, ps, index)) {
    a->force = force;
    a->distance = distance;
    a->kind = kind;
    a->additive = additive;
  }
}

// --- Destroyers -------------------------------------------------------------------

int32_t ParticleDestroyer_Create(int32_t ps) { return Create(&CParticleSystem::destroyers, ps); }
void ParticleDestroyer_Destroy(int32_t ps, int32_t index) {
  if (auto* d = Get(&CParticleSystem::destroyers, ps, index)) d->inUse = 0;
}
void ParticleDestroyer_DestroyAll(int32_t ps) { DestroyAll(&CParticleSystem::destroyers, ps); }
bool ParticleDestroyer_Exists(int32_t ps, int32_t index) {
  return Get(&CParticleSystem::destroyers, ps, index) != nullptr;
}
void ParticleDestroyer_Clear(int32_t ps, int32_t index) {
  if (auto* d = Get(&CParticleSystem::destroyers, ps, index)) Reset(d);
}
// The bounds are stored unchecked and in the order xMin, xMax, yMin, yMax. A reversed pair is not
// swapped; Acts simply skips such a region in the passes.
void ParticleDestroyer_Region(int32_t ps, int32_t index, float xMin, float xMax, float yMin, float yMax,
                              int32_t shape) {
  if (auto* d = Get(&CParticleSystem::destroyers, ps, index)) {
    d->xMin = xMin;
    d->xMax = xMax;
    d->yMin = yMin;
    d->yMax = yMax;
    d->shape = shape;
  }
}

// --- Deflectors -------------------------------------------------------------------

int32_t ParticleDeflector_Create(int32_t ps) { return Create(&CParticleSystem::deflectors, ps); }
void ParticleDeflector_Destroy(int32_t ps, int32_t index) {
  if (auto* d = Get(&CParticleSystem::deflectors, ps, index)) d->inUse = 0;
}
void ParticleDeflector_DestroyAll(int32_t ps) { DestroyAll(&CParticleSystem::deflectors, ps); }
bool ParticleDeflector_Exists(int32_t ps, int32_t index) {
  return Get(&CParticleSystem::deflectors, ps, index) != nullptr;
}
void ParticleDeflector_Clear(int32_t ps, int32_t index) {
  if (auto* d = Get(&CParticleSystem::deflectors, ps, index)) Reset(d);
}
void ParticleDeflector_Region(int32_t ps, int32_t index, float xMin, float xMax, float yMin, float yMax) {
  if (auto* d = Get(&CParticleSystem::deflectors, ps, index)) {
    d->xMin = xMin;
    d->xMax = xMax;
    d->yMin = yMin;
    d->yMax = yMax;
  }
}
void ParticleDeflector_Kind(int32_t ps, int32_t index, int32_t kind) {
  if (auto* d = Get(&CParticleSystem::deflectors, ps, index)) d->kind = kind;
}
// An amount taken off the speed in each pass that finds the particle inside, not a factor.
void ParticleDeflector_Friction(int32_t ps, int32_t index, float friction) {
  if (auto* d = Get(&CParticleSystem::deflectors, ps, index)) d->friction = friction;
}

// --- Changers ---------------------------------------------------------------------

int32_t ParticleChanger_Create(int32_t ps) { return Create(&CParticleSystem::changers, ps); }
void ParticleChanger_Destroy(int32_t ps, int32_t index) {
  if (auto* c = Get(&CParticleSystem::changers, ps, index)) c->inUse = 0;
}
void ParticleChanger_DestroyAll(int32_t ps) { DestroyAll(&CParticleSystem::changers, ps); }
bool ParticleChanger_Exists(int32_t ps, int32_t index) {
  return Get(&CParticleSystem::changers, ps, index) != nullptr;
}
void ParticleChanger_Clear(int32_t ps, int32_t index) {
  if (auto* c = Get(&CParticleSystem::changers, ps, index)) Reset(c);
}
void ParticleChanger_Region(int32_t ps, int32_t index, float xMin, float xMax, float yMin, float yMax, int32_t shape) {
  if (auto* c = Get(&CParticleSystem::changers, ps, index)) {
    c->xMin = xMin;
    c->xMax = xMax;
    c->yMin = yMin;
    c->yMax = yMax;
    c->shape = shape;
  }
}
// Both types are stored as given. The target is looked up anew in each pass, so its type may be
// created after this call.
void ParticleChanger_Types(int32_t ps, int32_t index, int32_t fromType, int32_t toType) {
  if (auto* c = Get(&CParticleSystem::changers, ps, index)) {
    c->fromType = fromType;
    c->toType = toType;
  }
}
void ParticleChanger_Kind(int32_t ps, int32_t index, int32_t kind) {
  if (auto* c = Get(&CParticleSystem::changers, ps, index)) c->kind = kind;
}

// --- The passes -------------------------------------------------------------------

void ParticleSystem_ApplyDeflectors(CParticleSystem* system) {
  // Deflectors run in slot order and each sees the positions left by those before it, so one
  // particle can be turned more than once in a pass where rectangles overlap.
  for (int32_t d = 0; d < system->deflectors.count; ++d) {
    const CParticleDeflector& r = system->deflectors.items[d];
    if (!Acts(r)) continue;
    for (int32_t i = 0; i < system->particleCount; ++i) {
      CParticle& p = system->particles[i];
      if (!InRectangle(r, p.x, p.y)) continue;
      if (r.kind == 1) {
        // Mirrors the horizontal part of the motion: 30 degrees becomes 150, and 200 becomes -20,
        // which the next line wraps to 340.
        p.direction = 180.0f - p.direction;
        if (p.direction < 0.0f) p.direction += 360.0f;
        // Reflects the last step about the previous position: from 10 to 14 the particle ends at
        // 6. It is put back on the side it came from instead of staying in the region.
        p.x = p.previousX - (p.x - p.previousX);
      } else {
        // Mirrors the vertical part: 30 degrees becomes 330.
        p.direction = 360.0f - p.direction;
        p.y = p.previousY - (p.y - p.previousY);
      }
      p.speed -= r.friction;
      // Without this floor, friction above the remaining speed would make it negative and drive
      // the particle backwards along its new direction.
      if (p.speed < 0.0f) p.speed = 0.0f;
    }
  }
}

// Changers run in slot order and compare the type as it stands at that moment. With 1 to 2 in slot
// 0 and 2 to 3 in slot 1, a particle of type 1 inside both becomes 3 in one pass; with the slots
// swapped it stops at 2.
void ParticleSystem_ApplyChangers(CParticleSystem* system) {
  for (int32_t c = 0; c < system->changers.count; ++c) {
    const CParticleChanger& r = system->changers.items[c];
    // A to type that names no type changes nothing.
    if (!Acts(r) || !ParticleType_Exists(r.toType)) continue;
    for (int32_t i = 0; i < system->particleCount; ++i) {
      CParticle& p = system->particles[i];
      if (p.type != r.fromType || !InRectangle(r, p.x, p.y) || !InShape(r, r.shape, p.x, p.y)) continue;
      // The new type is set up in a scratch particle at the same position, so the kind can decide
      // how much of it is copied over.
      CParticle n{};
      Particle_Setup(r.toType, &n, p.x, p.y);
      // Needed for the partial kinds below, which keep the old record. Kind 0 replaces the record
      // as a whole, type included.
      p.type = r.toType;
      if (r.kind == 0) {
        p = n;
      } else if (r.kind == 1) {
        // Kind 1 takes over the look only; speed and direction go on as before.
        p.colour = n.colour;
        p.alpha = n.alpha;
        p.size = n.size;
        p.startFrame = n.startFrame;
        p.orientation = n.orientation;
      } else {
        // Any kind other than 0 and 1 takes over the motion only and keeps the look.
        p.speed = n.speed;
        p.direction = n.direction;
      }
    }
  }
}

void ParticleSystem_ApplyDestroyers(CParticleSystem* system) {
  for (int32_t d = 0; d < system->destroyers.count; ++d) {
    const CParticleDestroyer& r = system->destroyers.items[d];
    // A shape outside 0 to 2 switches the destroyer off, whereas a changer with such a shape acts
    // on its whole rectangle.
    if (!Acts(r) || r.shape < 0 || r.shape > 2) continue;
    for (int32_t i = 0; i < system->particleCount; ++i) {
      CParticle& p = system->particles[i];
      // Only marks the particle, so the array and particleCount stay steady while the loops walk
      // over them.
      if (InRectangle(r, p.x, p.y) && InShape(r, r.shape, p.x, p.y)) p.alive = 0;
    }
  }
  // Runs once after all destroyers, and also when none of them acted.
  ParticleSystem_Compact(system);
}
