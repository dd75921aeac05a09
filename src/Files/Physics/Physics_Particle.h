// The particle layer of a physics world: liquid-like particles kept beside the
// Box2D world and stepped after it. Particles live in one array, those of a
// group side by side; destroying a particle only marks it (the zombie flag)
// and the next step takes the marked ones out, so indices change then.
// Motion is simple: gravity times the gravity scale, then the velocity;
// wall particles stay where they are.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

constexpr uint32_t kParticleZombie = 1u << 1;
constexpr uint32_t kParticleWall = 1u << 2;
constexpr uint32_t kParticleGroupCanBeEmpty = 1u << 2;

struct PhysicsParticleGroup;

struct PhysicsParticle {
  uint32_t flags;
  b2Vec2 position;  // metres
  b2Vec2 velocity;  // metres per second
  uint8_t colour[4];  // red, green, blue, alpha
  int32_t userData;  // the category game code gives
  PhysicsParticleGroup* group;  // or null
};

struct PhysicsParticleGroup {
  int32_t first;  // particles first .. last - 1
  int32_t last;
  uint32_t groupFlags;
  bool destroyAutomatically;
  b2Vec2 position;  // the definition's transform
  float angle;
  int32_t userData;
};

enum class ParticleShapeKind { None, Circle, Box, Polygon };

// The definition the group builtins fill between begin and end.
struct PhysicsParticleGroupDef {
  uint32_t flags = 0;
  uint32_t groupFlags = 0;
  b2Vec2 position{0.0f, 0.0f};
  float angle = 0.0f;
  b2Vec2 linearVelocity{0.0f, 0.0f};
  float angularVelocity = 0.0f;
  uint8_t colour[4] = {0, 0, 0, 0};
  float strength = 1.0f;
  bool destroyAutomatically = true;
  int32_t userData = 0;
  ParticleShapeKind shape = ParticleShapeKind::None;
  float radius = 0.0f;          // circle
  b2Vec2 halfSize{0.0f, 0.0f};  // box
  b2Vec2 points[8];             // polygon
  int32_t pointCount = 0;
};

class PhysicsParticleLayer {
 public:
  PhysicsParticleLayer() = default;
  ~PhysicsParticleLayer();
  PhysicsParticleLayer(const PhysicsParticleLayer&) = delete;
  PhysicsParticleLayer& operator=(const PhysicsParticleLayer&) = delete;

  // -1 when the maximum count is reached.
  int32_t CreateParticle(uint32_t flags, b2Vec2 position, b2Vec2 velocity, const uint8_t colour[4], int32_t userData);
  void DestroyParticle(int32_t index);
  // Marks the particles whose positions lie in shape placed with xf.
  void DestroyInShape(const b2Shape& shape, const b2Transform& xf);
  // A new group in the first free slot; its slot index.
  int32_t CreateGroup(const PhysicsParticleGroupDef& def);
  void DestroyGroup(int32_t slot);
  void JoinGroups(int32_t slotA, int32_t slotB);
  PhysicsParticleGroup* Group(int32_t slot) const;
  // Takes the marked particles out; groups emptied that destroy themselves
  // leave their slots empty.
  void Step(float dt, b2Vec2 gravity);
  void Clear();

  // Group queries.
  float GroupMass(const PhysicsParticleGroup* g) const;
  b2Vec2 GroupCentre(const PhysicsParticleGroup* g) const;
  b2Vec2 GroupVelocity(const PhysicsParticleGroup* g) const;
  float GroupInertia(const PhysicsParticleGroup* g) const;
  float GroupAngularVelocity(const PhysicsParticleGroup* g) const;
  float ParticleMass() const;

  PhysicsParticle* m_pParticles = nullptr;  // memory-manager block
  int32_t m_count = 0;
  int32_t m_capacity = 0;
  PhysicsParticleGroup** m_ppSlots = nullptr;  // memory-manager block; empty slots null
  int32_t m_slotCount = 0;
  float m_radius = 1.0f;
  float m_density = 1.0f;
  float m_damping = 1.0f;
  float m_gravityScale = 1.0f;
  int32_t m_maxCount = 0;  // 0: no limit

 private:
  bool Reserve(int32_t count);
  void RecomputeGroupRange(PhysicsParticleGroup* g);
  void FreeGroup(int32_t slot);
};

// True when points make a polygon Box2D accepts (three or more points that
// are not too close together, with area): its own check would stop the
// program otherwise.
bool Physics_PolygonUsable(const b2Vec2* points, int32_t count);
