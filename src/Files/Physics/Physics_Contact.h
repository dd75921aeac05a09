// Contacts: the listener that copies touching fixture pairs onto the world's
// contact stack during the library step, and the filter that decides which
// fixtures meet with 32-bit category and collide masks (Box2D's own filter
// holds 16 bits). A fixture's two masks travel in its user data.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

static_assert(sizeof(uintptr_t) >= 8, "a fixture's user data holds both 32-bit masks");

inline uintptr_t Physics_PackFilter(uint32_t category, uint32_t mask) {
  return (uintptr_t(category) << 32) | uintptr_t(mask);
}
inline uint32_t Physics_FilterCategory(uintptr_t packed) { return uint32_t(uint64_t(packed) >> 32); }
inline uint32_t Physics_FilterMask(uintptr_t packed) { return uint32_t(packed & 0xFFFFFFFFu); }

class CRunnerContactListener : public b2ContactListener {
 public:
  explicit CRunnerContactListener(CPhysicsWorld* world) : m_pWorld(world) {}
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact*) override {}
  void PreSolve(b2Contact*, const b2Manifold*) override {}
  void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

 private:
  CPhysicsWorld* m_pWorld;
};

class CRunnerContactFilter : public b2ContactFilter {
 public:
  bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};
