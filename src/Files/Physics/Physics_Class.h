// The physics area's classes: a room's world around a Box2D b2World, the
// fixture definitions game code fills, the physics object an instance holds,
// the joint records and the particle layer. Box2D stops the program on a failed
// internal check, so every value that could fail one is checked here first
// and refused with a report (Physics_Refuse).
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

#include "Files/Physics/Physics_Particle.h"
#include "Memory/Hash.h"

class CInstance;
class CRoom;
struct InstanceList;
class CPhysicsWorld;
class CPhysicsDebugRender;
class CRunnerContactListener;
class CRunnerContactFilter;

constexpr int32_t kPhysicsCategories = 32;
constexpr int32_t kPhysicsManifolds = 8;
constexpr int32_t kPhysicsPolygonPoints = 8;

// Reports a value refused before Box2D sees it, as a failed library check
// would be reported: the check's text as a non-fatal run-time error.
void Physics_Refuse(const char* expression);
// True when every value is a finite number.
bool Physics_Finite(float a, float b = 0.0f, float c = 0.0f, float d = 0.0f);

// The time of one library step of a game step: a whole step of 1 / update
// speed while more than one remains of update speed / room speed, else the
// part that remains.
float Physics_SubStepTime(int32_t updateSpeed, float remaining);

// --- Contacts ----------------------------------------------------------------------------------

struct PhysicsContactRecord {
  int32_t manifoldCount;
  b2Fixture* fixtureA;  // null once the fixture is removed
  b2Fixture* fixtureB;
  b2Manifold manifolds[kPhysicsManifolds];
  b2WorldManifold worldManifolds[kPhysicsManifolds];
};

struct ContactStack {
  PhysicsContactRecord* records;  // memory-manager block
  int32_t count;
  int32_t capacity;
  PhysicsContactRecord* current;  // the record whose collision events run, else null
};

void ContactStack_Push(ContactStack* stack, b2Contact* contact);
PhysicsContactRecord* ContactStack_Pop(ContactStack* stack);
void ContactStack_ForgetFixture(ContactStack* stack, const b2Fixture* fixture);

// --- Fixture definitions -----------------------------------------------------------------------

enum class PhysicsShapeKind { None, Circle, Box, Polygon, Edge, Chain };

class CPhysicsFixture {
 public:
  static CPhysicsFixture* Create();
  static CPhysicsFixture* Find(int32_t id);
  static int Delete(int32_t id);
  static void DeleteAll();

  void SetCircle(float radius);
  void SetBox(float halfWidth, float halfHeight);
  void SetPolygon();
  void SetEdge(float x1, float y1, float x2, float y2);
  void SetChain(bool loop);
  // 1 when the point was taken and (for a polygon) the points so far are
  // convex and clockwise; 0 otherwise.
  int AddPoint(float x, float y);
  // Makes the library shape from the points for a polygon or a chain; false
  // (reported) when the points cannot make one.
  bool FinishShape(const CInstance* instance);

  float m_linearDamping = 0.0f;
  float m_angularDamping = 0.0f;
  bool m_awake = true;
  int32_t m_pointCount = 0;
  int32_t m_pointCapacity = 0;
  b2Vec2* m_pPoints = nullptr;  // memory-manager block, metres
  bool m_kinematic = false;
  bool m_chainLoop = false;
  int32_t m_id = 0;
  PhysicsShapeKind m_kind = PhysicsShapeKind::None;
  b2FixtureDef m_def;  // its shape is m_pShape (owned)
  b2Shape* m_pShape = nullptr;

  ~CPhysicsFixture();

 private:
  CPhysicsFixture() = default;
  void ReplaceShape(b2Shape* shape, PhysicsShapeKind kind);
  void NewPoints();
  bool ConvexSoFar() const;
};

// --- Instance bodies ---------------------------------------------------------------------------

class CPhysicsObject {
 public:
  CPhysicsObject(CPhysicsWorld* world, b2Body* body, int32_t category, float offsetX, float offsetY);
  ~CPhysicsObject();
  CPhysicsObject(const CPhysicsObject&) = delete;
  CPhysicsObject& operator=(const CPhysicsObject&) = delete;

  int32_t AddFixture(b2Fixture* fixture);
  int RemoveFixture(int32_t index);
  b2Fixture* FixtureAt(int32_t index) const;
  void SetFixtureDensity(int32_t index, float value);
  void SetFixtureFriction(int32_t index, float value);
  void SetFixtureRestitution(int32_t index, float value);
  float GetFixtureDensity(int32_t index) const;
  float GetFixtureFriction(int32_t index) const;
  float GetFixtureRestitution(int32_t index) const;

  void SetPosition(float x, float y);
  void SetRotation(float degrees);
  void SetLinearVelocity(float vx, float vy);
  void SetAngularVelocity(float degrees);
  void ApplyForce(float x, float y, float fx, float fy);
  void ApplyLocalForce(float lx, float ly, float fx, float fy);
  void ApplyImpulse(float x, float y, float ix, float iy);
  void ApplyLocalImpulse(float lx, float ly, float ix, float iy);
  void ApplyTorque(float torque);
  void ApplyAngularImpulse(float impulse);
  void SetMassData(float mass, float cx, float cy, float inertia);
  void DrawDebug(float pixelsPerMetre) const;
  // Deletes the body's joints and the body while its world lives.
  void Destroy();
  void Wake();

  CPhysicsWorld* m_pWorld;  // the world the body is in
  b2Body* m_pBody;          // owned by the library world
  float m_offsetX, m_offsetY;
  float m_previousX, m_previousY;
  int32_t m_category;
  int32_t m_nextFixture = 0;
  Hash<b2Fixture> m_Fixtures{16};
};

// --- Joints ------------------------------------------------------------------------------------

class CPhysicsJoint {
 public:
  static CPhysicsJoint* Create(CPhysicsWorld* world, const b2JointDef* def);
  static CPhysicsJoint* Find(int32_t id);
  static CPhysicsJoint* FindByJoint(const b2Joint* joint);
  static int Delete(CPhysicsWorld* world, int32_t id);
  // Deletes every joint attached to body through the table.
  static void DeleteBodyJoints(CPhysicsWorld* world, b2Body* body);
  static void DeleteAll();

  float GetValue(int32_t code) const;
  void SetValue(int32_t code, float value);
  void EnableMotor(bool on);
  // Distance, wheel and weld joints keep frequency and damping ratio; the
  // library takes stiffness and damping made from them.
  void ApplySpring();

  CPhysicsWorld* m_pWorld;
  b2Joint* m_pJoint;
  int32_t m_id;
  float m_frequency = 0.0f;
  float m_dampingRatio = 0.0f;
  bool m_rope = false;  // a distance joint standing for a rope
};

// --- The world ---------------------------------------------------------------------------------

struct PhysicsCategory {
  int32_t object;  // -1: free
  uint32_t category;
  uint32_t mask;
};

class CPhysicsWorld {
 public:
  static CPhysicsWorld* Create(int32_t updateSpeed, float scale);
  static CPhysicsWorld* CopyFrom(const CPhysicsWorld* source);
  // Destroys the library world; room is the room that owns this world (its
  // instances lose their bodies first).
  static void Destroy(CPhysicsWorld* world, CRoom* room);

  // One step at the room speed; when anyPath, the path followers among the
  // room's active instances are moved along their paths first.
  void Step(int32_t roomSpeed, bool anyPath, InstanceList* active);
  void SetGravity(float x, float y);
  void DrawDebug(uint32_t flags);
  int32_t BindFixture(CPhysicsFixture* fixture, CInstance* instance, float ox, float oy);
  int32_t CategoryForObject(int32_t object);
  int32_t AssignCategory(int32_t owner);
  void RefreshFilters();
  void ProcessContacts();
  void DestroyBody(b2Body* body);
  bool Locked() const;
  int TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle) const;

  // Whether the instance owns one of the two bodies of the contact whose
  // collision events are running.
  bool InCurrentContact(const CInstance* instance) const;
  int32_t GetCollisionPointCount(const CInstance* instance) const;
  int GetCollisionPoint(const CInstance* instance, int32_t index, float* x, float* y) const;
  int GetCollisionNormal(const CInstance* instance, int32_t index, float* x, float* y) const;

  ContactStack m_Contacts;
  b2World* m_pWorld = nullptr;
  CPhysicsDebugRender* m_pDebugRender = nullptr;
  CRunnerContactListener* m_pListener = nullptr;
  CRunnerContactFilter* m_pFilter = nullptr;
  int32_t m_updateSpeed = 30;
  int32_t m_iterations = 10;
  float m_scale = 0.1f;
  bool m_paused = false;
  PhysicsCategory m_Categories[kPhysicsCategories];
  PhysicsParticleLayer m_Particles;
  PhysicsParticleGroupDef m_PendingGroup;  // filled between group begin and end

 private:
  CPhysicsWorld() = default;
  void Init();
  void UpdateInstances();
  void SyncPathInstances(InstanceList* active);
  bool ChooseRecordManifold(const CInstance* instance, int32_t index, int32_t* manifold, int32_t* point) const;
};

class IBuffer;
// Writes the chosen data of particles start .. end - 1 at the buffer's cursor
// and puts the cursor back where it was; nothing unless 0 <= start < count
// and start <= end <= count.
void Physics_WriteParticleData(const CPhysicsWorld* world, IBuffer* buffer, uint32_t flags, int32_t start,
                               int32_t end);

// The instance a body carries, or null.
inline CInstance* Physics_BodyInstance(const b2Body* body) {
  // b2Body offers its user data only to a non-const caller.
  return reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}
