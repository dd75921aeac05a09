/*
 * Keeps particles in one packed array and groups in a table of slots, where a group is a half-open
 * index range [first, last) of that array. Creating a group fills a shape with particles through
 * CreateParticle. Destroying particles just marks them; Step later squeezes the marked ones out,
 * recomputes the ranges and moves the rest under gravity, with no contact between particles.
 * Packing and joining move particles, so an index held across those calls may come to mean another
 * particle. The mass and motion queries read a group's range, marked particles included.
 */
#include "Files/Physics/Physics_Particle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Memory/MemoryManager.h"

// Runs the steps of b2PolygonShape::Set in advance, so that unusable points are found before the
// library sees them. For (0, 0), (1, 0), (2, 0) the hull walk goes from the third point to the
// first and straight back, leaves two corners, and the answer is false.
bool Physics_PolygonUsable(const b2Vec2* points, int32_t count) {
  if (count < 3) return false;
  if (count > b2_maxPolygonVertices) count = b2_maxPolygonVertices;
  // Box2D's welding: points closer than half the linear slop are one.
  b2Vec2 ps[b2_maxPolygonVertices];
  int32_t n = 0;
  const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
  for (int32_t i = 0; i < count; ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
    bool unique = true;
    for (int32_t j = 0; j < n; ++j) {
      if (b2DistanceSquared(points[i], ps[j]) < weld) unique = false;
    }
    if (unique) ps[n++] = points[i];
  }
  if (n < 3) return false;
  // Gift wrapping as the library does it: the hull must keep three points.
  int32_t i0 = 0;
  float x0 = ps[0].x;
  for (int32_t i = 1; i < n; ++i) {
    // The rightmost point, the lower one on a tie, is certain to be a hull corner, so the walk can
    // start and end there.
    if (ps[i].x > x0 || (ps[i].x == x0 && ps[i].y < ps[i0].y)) {
      i0 = i;
      x0 = ps[i].x;
    }
  }
  int32_t hull[b2_maxPolygonVertices];
  int32_t m = 0;
  int32_t ih = i0;
  for (;;) {
    // Stops a walk that rounding keeps from returning to its start before it writes past the
    // array.
    if (m >= b2_maxPolygonVertices) return false;
    hull[m] = ih;
    int32_t ie = 0;
    for (int32_t j = 1; j < n; ++j) {
      if (ie == ih) {
        ie = j;
        continue;
      }
      const b2Vec2 r = ps[ie] - ps[hull[m]];
      const b2Vec2 v = ps[j] - ps[hull[m]];
      const float c = b2Cross(r, v);
      // A negative cross product puts j clockwise of the current candidate, so the hull runs
      // counter-clockwise. On a straight line the farther point wins, which drops points in the
      // middle of an edge.
      if (c < 0.0f) ie = j;
      if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
    }
    ++m;
    ih = ie;
    if (ie == i0) break;
  }
  if (m < 3) return false;
  float area = 0.0f;
  for (int32_t i = 0; i < m; ++i) {
    const b2Vec2 e = ps[hull[(i + 1) % m]] - ps[hull[i]];
    if (e.LengthSquared() <= b2_epsilon * b2_epsilon) return false;
    if (i >= 1 && i + 1 < m) {
      // Sums a fan of triangles from the first corner; a unit square gives 0.5 + 0.5 = 1.
      area += 0.5f * b2Cross(ps[hull[i]] - ps[hull[0]], ps[hull[i + 1]] - ps[hull[0]]);
    }
  }
  return area > b2_epsilon;
}

PhysicsParticleLayer::~PhysicsParticleLayer() { Clear(); }

void PhysicsParticleLayer::Clear() {
  // Groups go first because FreeGroup still writes to the particle array.
  for (int32_t i = 0; i < m_slotCount; ++i) FreeGroup(i);
  MemoryManager::Free(m_ppSlots);
  m_ppSlots = nullptr;
  m_slotCount = 0;
  MemoryManager::Free(m_pParticles);
  m_pParticles = nullptr;
  m_count = m_capacity = 0;
}

// Capacity doubles from 64, so a request for 100 gives 128. The cap of 16777216 keeps the doubling
// within int32_t. Growing can move the array, so particle pointers must not be kept across a
// creation.
bool PhysicsParticleLayer::Reserve(int32_t count) {
  if (count <= m_capacity) return true;
  if (count > (1 << 24)) return false;
  int32_t capacity = m_capacity < 64 ? 64 : m_capacity;
  while (capacity < count) capacity *= 2;
  MemoryManager::Resize(&m_pParticles, uint32_t(capacity) * uint32_t(sizeof(PhysicsParticle)), __FILE__, __LINE__);
  m_capacity = capacity;
  return true;
}

int32_t PhysicsParticleLayer::CreateParticle(uint32_t flags, b2Vec2 position, b2Vec2 velocity,
                                             const uint8_t colour[4], int32_t userData) {
  // A maximum of zero or less means no limit. Marked particles still count until Step removes
  // them.
  if (m_maxCount > 0 && m_count >= m_maxCount) return -1;
  if (!Reserve(m_count + 1)) return -1;
  PhysicsParticle& p = m_pParticles[m_count];
  p.flags = flags;
  p.position = position;
  p.velocity = velocity;
  std::memcpy(p.colour, colour, 4);
  p.userData = userData;
  p.group = nullptr;
  return m_count++;
}

void PhysicsParticleLayer::DestroyParticle(int32_t index) {
  // Marking instead of removing keeps the other indices and the group ranges valid until the next
  // Step.
  if (index >= 0 && index < m_count) m_pParticles[index].flags |= kParticleZombie;
}

void PhysicsParticleLayer::DestroyInShape(const b2Shape& shape, const b2Transform& xf) {
  for (int32_t i = 0; i < m_count; ++i) {
    if (shape.TestPoint(xf, m_pParticles[i].position)) m_pParticles[i].flags |= kParticleZombie;
  }
}

PhysicsParticleGroup* PhysicsParticleLayer::Group(int32_t slot) const {
  return (slot >= 0 && slot < m_slotCount) ? m_ppSlots[slot] : nullptr;
}

// Takes the first empty slot, or grows the table from 0 to 1, 3, 6 and so on. The slot is returned
// even when no particle could be made.
int32_t PhysicsParticleLayer::CreateGroup(const PhysicsParticleGroupDef& def) {
  int32_t slot = 0;
  while (slot < m_slotCount && m_ppSlots[slot] != nullptr) ++slot;
  if (slot == m_slotCount) {
    const int32_t grown = ((m_slotCount + 1) * 3) / 2;
    MemoryManager::Resize(&m_ppSlots, uint32_t(grown) * uint32_t(sizeof(PhysicsParticleGroup*)), __FILE__, __LINE__);
    for (int32_t i = m_slotCount; i < grown; ++i) m_ppSlots[i] = nullptr;
    m_slotCount = grown;
  }
  auto* g = static_cast<PhysicsParticleGroup*>(
      MemoryManager::Alloc(sizeof(PhysicsParticleGroup), __FILE__, __LINE__, MemoryFill::Zero));
  g->first = g->last = m_count;
  g->groupFlags = def.groupFlags;
  g->destroyAutomatically = def.destroyAutomatically;
  g->position = def.position;
  g->angle = def.angle;
  g->userData = def.userData;
  m_ppSlots[slot] = g;

  // The shape in its own frame, filled on a grid of 0.75 particle diameters.
  b2CircleShape circle;
  b2PolygonShape polygon;
  const b2Shape* shape = nullptr;
  if (def.shape == ParticleShapeKind::Circle) {
    circle.m_radius = def.radius;
    shape = &circle;
  } else if (def.shape == ParticleShapeKind::Box) {
    polygon.SetAsBox(def.halfSize.x, def.halfSize.y);
    shape = &polygon;
  } else if (def.shape == ParticleShapeKind::Polygon) {
    if (Physics_PolygonUsable(def.points, def.pointCount)) {
      polygon.Set(def.points, def.pointCount);
    } else {
      polygon.SetAsBox(1.0f, 1.0f);  // the library's fallback
    }
    shape = &polygon;
  }
  if (shape != nullptr) {
    const b2Transform xf(def.position, b2Rot(def.angle));
    b2AABB box;
    shape->ComputeAABB(&box, b2Transform(b2Vec2(0.0f, 0.0f), b2Rot(0.0f)), 0);
    const float stride = m_radius * 2.0f * 0.75f;
    if (stride > 0.0f && std::isfinite(stride)) {
      // Starting on a multiple of the stride lines the grid up with the shape's origin. With
      // particle radius 1 the stride is 1.5, and a circle of radius 2 is scanned from -3 and gets
      // five particles: the centre and four at distance 1.5.
      const float startX = std::floor(box.lowerBound.x / stride) * stride;
      const float startY = std::floor(box.lowerBound.y / stride) * stride;
      const double cells = (double(box.upperBound.x - startX) / stride + 1) * (double(box.upperBound.y - startY) / stride + 1);
      // The count is worked out in double so that a huge shape cannot overflow it. From 4194304
      // cells up the group is left empty.
      if (cells < double(1 << 22)) {
        for (float y = startY; y < box.upperBound.y; y += stride) {
          for (float x = startX; x < box.upperBound.x; x += stride) {
            const b2Vec2 local(x, y);
            if (!shape->TestPoint(b2Transform(b2Vec2(0.0f, 0.0f), b2Rot(0.0f)), local)) continue;
            const b2Vec2 at = b2Mul(xf, local);
            // Adds the spin about the group's position: angular velocity 2 at offset (1, 0)
            // contributes (0, 2).
            const b2Vec2 v = def.linearVelocity + b2Cross(def.angularVelocity, at - def.position);
            const int32_t index = CreateParticle(def.flags, at, v, def.colour, def.userData);
            if (index < 0) break;
            m_pParticles[index].group = g;
          }
        }
      }
    }
  }
  g->last = m_count;
  return slot;
}

// The particles live on without a group.
void PhysicsParticleLayer::FreeGroup(int32_t slot) {
  PhysicsParticleGroup* const g = Group(slot);
  if (g == nullptr) return;
  for (int32_t i = g->first; i < g->last; ++i) m_pParticles[i].group = nullptr;
  MemoryManager::Free(g);
  m_ppSlots[slot] = nullptr;
}

void PhysicsParticleLayer::DestroyGroup(int32_t slot) {
  PhysicsParticleGroup* const g = Group(slot);
  if (g == nullptr) return;
  // Marking comes first, since FreeGroup discards the range.
  for (int32_t i = g->first; i < g->last; ++i) m_pParticles[i].flags |= kParticleZombie;
  FreeGroup(slot);
}

// Relies on the group's particles lying next to each other; an empty group gets 0, 0.
void PhysicsParticleLayer::RecomputeGroupRange(PhysicsParticleGroup* g) {
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < m_count; ++i) {
    if (m_pParticles[i].group != g) continue;
    if (first < 0) first = i;
    last = i + 1;
  }
  if (first < 0) first = last = 0;
  g->first = first;
  g->last = last;
}

void PhysicsParticleLayer::JoinGroups(int32_t slotA, int32_t slotB) {
  PhysicsParticleGroup* const a = Group(slotA);
  PhysicsParticleGroup* const b = Group(slotB);
  if (a == nullptr || b == nullptr || a == b) return;
  // B's particles move next to A's, so a group stays one range.
  PhysicsParticle* const p = m_pParticles;
  if (b->first >= a->last) {
    // With A at [0, 2) and B at [5, 7), B moves to [2, 4) and the three between shift to [4, 7).
    // Groups in between move as a whole, so they stay contiguous, but their ranges must be
    // recomputed below.
    std::rotate(p + a->last, p + b->first, p + b->last);
  } else {
    std::rotate(p + b->first, p + b->last, p + a->first);
  }
  for (int32_t i = 0; i < m_count; ++i) {
    if (p[i].group == b) p[i].group = a;
  }
  MemoryManager::Free(b);
  m_ppSlots[slotB] = nullptr;
  for (int32_t s = 0; s < m_slotCount; ++s) {
    if (m_ppSlots[s] != nullptr) RecomputeGroupRange(m_ppSlots[s]);
  }
}

void PhysicsParticleLayer::Step(float dt, b2Vec2 gravity) {
  // Marked particles leave; the others keep their order.
  int32_t kept = 0;
  bool removed = false;
  for (int32_t i = 0; i < m_count; ++i) {
    if ((m_pParticles[i].flags & kParticleZombie) != 0) {
      removed = true;
      continue;
    }
    // Keeping the order is what keeps each group in one piece. If particle 1 of five is marked, 2,
    // 3 and 4 become 1, 2 and 3.
    if (kept != i) m_pParticles[kept] = m_pParticles[i];
    ++kept;
  }
  m_count = kept;
  if (removed) {
    for (int32_t s = 0; s < m_slotCount; ++s) {
      PhysicsParticleGroup* const g = m_ppSlots[s];
      if (g == nullptr) continue;
      RecomputeGroupRange(g);
      // Tested just after a removal, so a group created empty is not freed until some particle
      // leaves the layer.
      if (g->first == g->last && g->destroyAutomatically && (g->groupFlags & kParticleGroupCanBeEmpty) == 0) {
        MemoryManager::Free(g);
        m_ppSlots[s] = nullptr;
      }
    }
  }
  // Removal above happens even for a zero time step; a NaN step also ends here.
  if (!(dt > 0.0f)) return;
  const b2Vec2 dv = dt * m_gravityScale * gravity;
  for (int32_t i = 0; i < m_count; ++i) {
    PhysicsParticle& p = m_pParticles[i];
    if ((p.flags & kParticleWall) != 0) {
      p.velocity.SetZero();
      continue;
    }
    // Velocity is updated before position: from rest, with dt 0.1 and a scaled gravity of 10, the
    // speed becomes 1 and the particle moves 0.1.
    p.velocity += dv;
    p.position += dt * p.velocity;
  }
}

float PhysicsParticleLayer::ParticleMass() const {
  // Must match the stride in CreateGroup, as a particle stands for one grid cell: radius 1 and
  // density 1 give 2.25.
  const float stride = m_radius * 2.0f * 0.75f;
  return m_density * stride * stride;
}

float PhysicsParticleLayer::GroupMass(const PhysicsParticleGroup* g) const {
  return ParticleMass() * float(g->last - g->first);
}

b2Vec2 PhysicsParticleLayer::GroupCentre(const PhysicsParticleGroup* g) const {
  b2Vec2 sum(0.0f, 0.0f);
  const int32_t n = g->last - g->first;
  // An empty group reports (0, 0) instead of dividing by zero.
  if (n <= 0) return sum;
  for (int32_t i = g->first; i < g->last; ++i) sum += m_pParticles[i].position;
  return (1.0f / float(n)) * sum;
}

b2Vec2 PhysicsParticleLayer::GroupVelocity(const PhysicsParticleGroup* g) const {
  b2Vec2 sum(0.0f, 0.0f);
  const int32_t n = g->last - g->first;
  if (n <= 0) return sum;
  for (int32_t i = g->first; i < g->last; ++i) sum += m_pParticles[i].velocity;
  return (1.0f / float(n)) * sum;
}

float PhysicsParticleLayer::GroupInertia(const PhysicsParticleGroup* g) const {
  const b2Vec2 c = GroupCentre(g);
  float sum = 0.0f;
  for (int32_t i = g->first; i < g->last; ++i) sum += (m_pParticles[i].position - c).LengthSquared();
  return ParticleMass() * sum;
}

// Angular momentum about the centre divided by inertia; the equal particle masses cancel out.
// Particles at (1, 0) and (-1, 0) moving at (0, 2) and (0, -2) give 4 / 2 = 2 radians per second.
// A lone particle has no inertia and gives 0.
float PhysicsParticleLayer::GroupAngularVelocity(const PhysicsParticleGroup* g) const {
  const b2Vec2 c = GroupCentre(g);
  const b2Vec2 v = GroupVelocity(g);
  float angular = 0.0f, inertia = 0.0f;
  for (int32_t i = g->first; i < g->last; ++i) {
    const b2Vec2 r = m_pParticles[i].position - c;
    angular += b2Cross(r, m_pParticles[i].velocity - v);
    inertia += r.LengthSquared();
  }
  return inertia > 0.0f ? angular / inertia : 0.0f;
}
