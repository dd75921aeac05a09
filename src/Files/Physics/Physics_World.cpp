// A room's physics world: creation, copying and destruction, the step with
// its sub-steps and the write-back into the instances, gravity, and the
// collision categories that decide which fixtures meet.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Dispatch/Dispatch_EventPass.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics_Class.h"
#include "Files/Physics/Physics_Contact.h"
#include "Files/Physics/Physics_Draw.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr int32_t kContactStackStart = 10;
// The most library steps of one game step, and iterations of one library step.
constexpr int32_t kMaxSubSteps = 1000;
constexpr int32_t kMaxIterations = 1000;
constexpr float kPi = 3.1415927f;

// The fallback keeps a null name out of the %s formats below.
const char* ObjectNameOf(int32_t index) {
  const char* const name = Object_Name(index);
  return name != nullptr ? name : "<undefined>";
}

}  // namespace

// Reports the condition that a value or call has broken. Box2D's own checks are asserts that can
// stop the program, so callers test first, report here and return without making the library call.
void Physics_Refuse(const char* expression) {
  char text[1024];
  std::snprintf(text, sizeof text, "%s %s", expression, "");
  Code_RuntimeError(text, false);
}

bool Physics_Finite(float a, float b, float c, float d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Length in seconds of the next library step, given how many steps are still due in this game
// step. The last may be partial: update speed 60 in a room of speed 40 makes 1.5 steps, so Step
// asks with 1.5 and gets 1/60, then with 0.5 and gets 1/120, together 1/40 second.
float Physics_SubStepTime(int32_t updateSpeed, float remaining) {
  const float full = 1.0f / float(updateSpeed);
  return remaining > 1.0f ? full : remaining * full;
}

// --- Creation and destruction ------------------------------------------------------------------

CPhysicsWorld* CPhysicsWorld::Create(int32_t updateSpeed, float scale) {
  auto* const world = new CPhysicsWorld();
  world->m_updateSpeed = updateSpeed;
  world->m_scale = scale;
  world->m_pWorld = new b2World(b2Vec2(0.0f, 10.0f));
  world->Init();
  return world;
}

// Carries over update speed, iterations, scale and gravity. Bodies, joints, particles and
// collision categories stay behind, and the copy starts unpaused even when the source is paused.
CPhysicsWorld* CPhysicsWorld::CopyFrom(const CPhysicsWorld* source) {
  auto* const world = new CPhysicsWorld();
  world->m_updateSpeed = source->m_updateSpeed;
  world->m_iterations = source->m_iterations;
  world->m_scale = source->m_scale;
  const b2Vec2 gravity = source->m_pWorld != nullptr ? source->m_pWorld->GetGravity() : b2Vec2(0.0f, 10.0f);
  world->m_pWorld = new b2World(gravity);
  world->Init();
  return world;
}

void CPhysicsWorld::Init() {
  m_Contacts.records = static_cast<PhysicsContactRecord*>(MemoryManager::Alloc(
      uint32_t(kContactStackStart) * uint32_t(sizeof(PhysicsContactRecord)), __FILE__, __LINE__, MemoryFill::Zero));
  m_Contacts.count = 0;
  m_Contacts.capacity = kContactStackStart;
  m_Contacts.current = nullptr;
  m_paused = false;
  m_pListener = new CRunnerContactListener(this);
  m_pWorld->SetContactListener(m_pListener);
  m_pFilter = new CRunnerContactFilter();
  m_pWorld->SetContactFilter(m_pFilter);
  for (PhysicsCategory& entry : m_Categories) entry = PhysicsCategory{-1, 0, 0};
  m_pDebugRender = new CPhysicsDebugRender(this);
  m_pWorld->SetDebugDraw(m_pDebugRender);
}

// Instances and the joint table outlive the library world, so their links to it are cut while its
// body and joint lists can still be walked. A null world is accepted.
void CPhysicsWorld::Destroy(CPhysicsWorld* world, CRoom* room) {
  (void)room;
  if (world == nullptr) return;
  if (world->m_pWorld != nullptr) {
    world->m_Particles.Clear();
    world->m_pWorld->SetContactListener(nullptr);
    delete world->m_pListener;
    world->m_pListener = nullptr;
    // Every instance with a body here loses its physics object; the bodies
    // go with the library world below.
    for (b2Body* body = world->m_pWorld->GetBodyList(); body != nullptr; body = body->GetNext()) {
      CInstance* const inst = Physics_BodyInstance(body);
      if (inst == nullptr || inst->m_pPhysicsBody == nullptr) continue;
      delete inst->m_pPhysicsBody;
      inst->m_pPhysicsBody = nullptr;
    }
    // Joints leave the table whichever room is current.
    for (b2Joint* joint = world->m_pWorld->GetJointList(); joint != nullptr;) {
      // Delete may free this joint, so its successor is read first.
      b2Joint* const next = joint->GetNext();
      const CPhysicsJoint* const record = CPhysicsJoint::FindByJoint(joint);
      if (record != nullptr) CPhysicsJoint::Delete(world, record->m_id);
      joint = next;
    }
    delete world->m_pWorld;
    world->m_pWorld = nullptr;
  }
  delete world->m_pDebugRender;
  delete world->m_pFilter;
  MemoryManager::Free(world->m_Contacts.records);
  delete world;
}

// Box2D allows no bodies or fixtures to be made or destroyed during its own step, for example from
// a contact callback. A true result has already been reported, so callers only have to return.
bool CPhysicsWorld::Locked() const {
  if (m_pWorld == nullptr || !m_pWorld->IsLocked()) return false;
  Physics_Refuse("IsLocked() == false");
  return true;
}

void CPhysicsWorld::SetGravity(float x, float y) {
  if (!Physics_Finite(x, y)) {
    Physics_Refuse("gravity.IsValid()");
    return;
  }
  m_pWorld->SetGravity(b2Vec2(x, y));
  // Box2D leaves sleeping bodies asleep when gravity changes, so without the loop they would hang
  // where they came to rest. Zero gravity gives a resting body no reason to move, so none is
  // woken.
  if (x == 0.0f && y == 0.0f) return;
  for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr; body = body->GetNext()) {
    if (body->GetType() == b2_dynamicBody && !body->IsAwake()) body->SetAwake(true);
  }
}

void CPhysicsWorld::DestroyBody(b2Body* body) {
  if (body == nullptr || Locked()) return;
  // Box2D destroys a body's joints and fixtures along with it. The joint table and the contact
  // stack refer to those, so both have to let go first.
  CPhysicsJoint::DeleteBodyJoints(this, body);
  for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) ContactStack_ForgetFixture(&m_Contacts, f);
  m_pWorld->DestroyBody(body);
}

// --- The step ----------------------------------------------------------------------------------

void CPhysicsWorld::Step(int32_t roomSpeed, bool anyPath, InstanceList* active) {
  if (roomSpeed <= 0 || m_pWorld == nullptr) return;
  // Paths come before the pause test, so instances keep following them while the world is paused.
  // An end of path event may also pause the world, and the test below then sees it.
  if (anyPath) SyncPathInstances(active);
  if (m_paused) return;
  for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr; body = body->GetNext()) {
    CInstance* const inst = Physics_BodyInstance(body);
    if (inst == nullptr || inst->m_pPhysicsBody == nullptr) continue;
    inst->m_pPhysicsBody->m_previousX = body->GetPosition().x;
    inst->m_pPhysicsBody->m_previousY = body->GetPosition().y;
  }
  // The update speed and the iterations are game numbers: a step runs at
  // most kMaxSubSteps library steps of at most kMaxIterations iterations, so
  // that a huge setting slows the world's time instead of hanging the game.
  float n = std::min(float(m_updateSpeed) / float(roomSpeed), float(kMaxSubSteps));
  const int32_t iterations = std::min(m_iterations, kMaxIterations);
  // An update speed of zero or less gives no pass at all, so Physics_SubStepTime never divides by
  // zero here.
  while (n > 0.0f) {
    const float dt = Physics_SubStepTime(m_updateSpeed, n);
    m_pWorld->Step(dt, iterations, iterations);
    m_Particles.Step(dt, m_pWorld->GetGravity());
    n -= 1.0f;
  }
  m_pWorld->ClearForces();
  // Instances take their new places before contacts are handled, and the handling waits until the
  // library step is over, when the world is unlocked and bodies can be destroyed again.
  UpdateInstances();
  ProcessContacts();
}

void CPhysicsWorld::SyncPathInstances(InstanceList* active) {
  // Instances that end of path events create follow their paths from the next step on.
  const uint64_t stamp = Instance_TakePassStamp();
  for (CInstance* inst = active->m_pFirst; inst != nullptr;) {
    CInstance* const next = inst->m_pNext;
    if (inst->m_pathIndex >= 0 && inst->m_creationStamp <= stamp) {
      CPhysicsObject* const obj = inst->m_pPhysicsBody;
      // Every instance follows its path; one destroyed or deactivated earlier
      // in the step gets no end of path event.
      if (Instance_AdvancePath(inst) != 0 && Dispatch_InPlay(inst))
        PerformEvent_Instance(inst, inst, eEventOther, kOtherEndOfPath);
      // The event may have taken the body away.
      CPhysicsObject* const now = inst->m_pPhysicsBody;
      // Static and kinematic bodies are put where the path led. A dynamic body keeps its own
      // motion, and in a running world UpdateInstances then replaces the path's position with the
      // body's.
      if (obj != nullptr && now == obj && now->m_pBody->GetType() != b2_dynamicBody) {
        now->SetPosition(inst->m_x * m_scale, inst->m_y * m_scale);
      }
    }
    inst = next;
  }
}

// Undoes the placing done in BindFixture, where the body gets the instance position minus the
// turned offset, times the scale. With scale 0.1, x 200, offset 10 and angle 0, the body stands at
// 19 metres, and 19 * 10 + 10 gives 200 again.
void CPhysicsWorld::UpdateInstances() {
  const float inverse = 1.0f / m_scale;
  for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr; body = body->GetNext()) {
    CInstance* const inst = Physics_BodyInstance(body);
    if (inst == nullptr || inst->m_pPhysicsBody == nullptr) continue;
    const CPhysicsObject* const obj = inst->m_pPhysicsBody;
    const float a = body->GetAngle();
    float ox = obj->m_offsetX, oy = obj->m_offsetY;
    if (ox != 0.0f || oy != 0.0f) {
      const float c = std::cos(a), s = std::sin(a);
      const float rx = ox * c - oy * s;
      const float ry = ox * s + oy * c;
      ox = rx;
      oy = ry;
    }
    inst->m_x = body->GetPosition().x * inverse + ox;
    inst->m_y = body->GetPosition().y * inverse + oy;
    // Body angles are radians and run opposite to image angles, hence the sign: -1.5708 becomes 90
    // degrees.
    inst->SetImageAngle(a * -180.0f / kPi);
    inst->m_bboxDirty = true;
  }
}

// --- Categories --------------------------------------------------------------------------------

namespace {

// The partners of an object in the collision list, in the order found.
int32_t GatherPartners(int32_t object, int32_t* out, int32_t capacity) {
  // The count is complete even when out is null or too short, so a first call with null can size
  // the buffer for a second. An object paired with itself counts as its own partner.
  int32_t pairCount = 0;
  const ObjectCollisionPair* const pairs = Object_CollisionPairs(&pairCount);
  int32_t n = 0;
  for (int32_t i = 0; i < pairCount; ++i) {
    int32_t partner = -2;
    if (pairs[i].first == object) {
      partner = pairs[i].second;
    } else if (pairs[i].second == object) {
      partner = pairs[i].first;
    }
    if (partner < 0) continue;
    if (out != nullptr && n < capacity) out[n] = partner;
    ++n;
  }
  return n;
}

}  // namespace

// Gives owner a slot, reusing the one it has. Slot n stands for bit 1 << n, so slot 3 has category
// 8. Nothing here frees a slot: once all are taken, a further object is reported and gets -1.
int32_t CPhysicsWorld::AssignCategory(int32_t owner) {
  for (int32_t slot = 0; slot < kPhysicsCategories; ++slot) {
    if (m_Categories[slot].object == owner) return slot;
  }
  for (int32_t slot = 0; slot < kPhysicsCategories; ++slot) {
    if (m_Categories[slot].object != -1) continue;
    m_Categories[slot] = PhysicsCategory{owner, 1u << slot, 0};
    return slot;
  }
  char text[1024];
  std::snprintf(text, sizeof text,
                "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
                "overheads where possible.",
                ObjectNameOf(owner));
  Code_RuntimeError(text, false);
  return -1;
}

int32_t CPhysicsWorld::CategoryForObject(int32_t object) {
  const int32_t count = GatherPartners(object, nullptr, 0);
  if (count == 0) return -1;
  int32_t stackPartners[64];
  int32_t* partners = stackPartners;
  if (count > 64) {
    partners = static_cast<int32_t*>(MemoryManager::Alloc(uint32_t(count) * 4u, __FILE__, __LINE__, MemoryFill::Uninitialised));
  }
  GatherPartners(object, partners, count);

  // Children that take all their collision events from a parent share its slot.
  int32_t owner = object;
  // The climb goes on while the parent has as many partners as the object: a child with 2 partners
  // uses the slot of a parent with 2, but not that of a parent with 1. The guard ends the walk if
  // parents form a ring.
  for (int32_t guard = 0; guard < 10000; ++guard) {
    const CObject* const obj = Object_FindById(owner);
    if (obj == nullptr) break;
    const int32_t parent = obj->m_parentIndex;
    if (parent < 0 || Object_FindById(parent) == nullptr) break;
    if (GatherPartners(parent, nullptr, 0) != count) break;
    owner = parent;
  }
  const int32_t slot = AssignCategory(owner);
  if (slot >= 0) {
    for (int32_t i = 0; i < count; ++i) {
      for (int32_t k = 0; k < kPhysicsCategories; ++k) {
        // Both masks are set because either object may have been bound first. Slots 0 and 1 have
        // categories 1 and 2, so their masks gain 2 and 1.
        if (m_Categories[k].object != partners[i]) continue;
        m_Categories[k].mask |= m_Categories[slot].category;
        m_Categories[slot].mask |= m_Categories[k].category;
      }
    }
  }
  if (partners != stackPartners) MemoryManager::Free(partners);
  return slot;
}

// Giving an object a slot can add bits to the masks of slots already in use, while older fixtures
// still carry the values packed at their creation. This rewrites them.
void CPhysicsWorld::RefreshFilters() {
  for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr; body = body->GetNext()) {
    const CInstance* const inst = Physics_BodyInstance(body);
    if (inst == nullptr || inst->m_pPhysicsBody == nullptr) continue;
    const int32_t slot = inst->m_pPhysicsBody->m_category;
    if (slot < 0 || slot >= kPhysicsCategories) continue;
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
      f->GetUserData().pointer = Physics_PackFilter(m_Categories[slot].category, m_Categories[slot].mask);
      f->SetFilterData(f->GetFilterData());  // contacts are looked at again
    }
  }
}

// --- Binding -----------------------------------------------------------------------------------

int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* fixture, CInstance* instance, float ox, float oy) {
  // The result is the fixture's index within the instance's physics object, or -1 on refusal. The
  // value checks stand before the Box2D calls they guard.
  if (!fixture->FinishShape(instance)) return -1;
  if (fixture->m_pShape == nullptr) {
    char text[1024];
    std::snprintf(text, sizeof text, "No fixture shape data present for %s\n", ObjectNameOf(instance->m_objectIndex));
    Code_ShowError(text, true);
    return -1;
  }
  b2FixtureDef& def = fixture->m_def;
  if (!std::isfinite(def.density) || def.density < 0.0f) {
    Physics_Refuse("b2IsValid(density) && density >= 0.0f");
    return -1;
  }
  if (!Physics_Finite(def.friction, def.restitution)) {
    Physics_Refuse("b2IsValid(friction) && b2IsValid(restitution)");
    return -1;
  }
  if (Locked()) return -1;
  const int32_t slot = CategoryForObject(instance->m_objectIndex);
  def.userData.pointer =
      slot >= 0 ? Physics_PackFilter(m_Categories[slot].category, m_Categories[slot].mask) : uintptr_t(0);

  CPhysicsObject* const existing = instance->m_pPhysicsBody;
  // An instance has one body. A further fixture joins it, and the type, damping, position and
  // offset settled by the first one stay as they are.
  if (existing != nullptr) {
    if (existing->m_pWorld != this) return -1;
    b2Fixture* const made = existing->m_pBody->CreateFixture(&def);
    return existing->AddFixture(made);
  }

  if (!(fixture->m_linearDamping >= 0.0f) || !std::isfinite(fixture->m_linearDamping)) {
    Physics_Refuse("bd->linearDamping >= 0.0f");
    return -1;
  }
  if (!(fixture->m_angularDamping >= 0.0f) || !std::isfinite(fixture->m_angularDamping)) {
    Physics_Refuse("bd->angularDamping >= 0.0f");
    return -1;
  }
  b2BodyDef bd;
  // Density decides the type: above zero the body is dynamic, at zero the fixture's kinematic flag
  // picks kinematic or static.
  if (def.density > 0.0f) {
    bd.type = b2_dynamicBody;
  } else {
    bd.type = fixture->m_kinematic ? b2_kinematicBody : b2_staticBody;
  }
  bd.angle = instance->m_imageAngle * -kPi / 180.0f;
  float rx = ox, ry = oy;
  if (ox != 0.0f || oy != 0.0f) {
    // The offset turns with the body. At image angle 90 the body angle is -90 degrees, so an
    // offset of (10, 0) becomes (0, -10).
    const float c = std::cos(bd.angle), s = std::sin(bd.angle);
    rx = ox * c - oy * s;
    ry = ox * s + oy * c;
  }
  bd.position.Set((instance->m_x - rx) * m_scale, (instance->m_y - ry) * m_scale);
  if (!Physics_Finite(bd.position.x, bd.position.y, bd.angle)) {
    Physics_Refuse("bd->position.IsValid() && b2IsValid(bd->angle)");
    return -1;
  }
  bd.linearDamping = fixture->m_linearDamping;
  bd.angularDamping = fixture->m_angularDamping;
  bd.allowSleep = true;
  bd.awake = fixture->m_awake;
  bd.userData.pointer = reinterpret_cast<uintptr_t>(instance);
  b2Body* const body = m_pWorld->CreateBody(&bd);
  if (body == nullptr) return -1;
  b2Fixture* const made = body->CreateFixture(&def);
  instance->m_pPhysicsBody = new CPhysicsObject(this, body, slot, ox, oy);
  const int32_t index = instance->m_pPhysicsBody->AddFixture(made);
  // RefreshFilters skips bodies whose instance has no physics object, so the object must be
  // attached before this call.
  RefreshFilters();
  return index;
}

// --- Overlap -----------------------------------------------------------------------------------

int CPhysicsWorld::TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle) const {
  // Tests whether self would touch other if its body stood at x, y, in metres, turned by angle in
  // radians. Only a transform is made for this; neither body moves.
  if (self == nullptr || other == nullptr || self->m_pPhysicsBody == nullptr || other->m_pPhysicsBody == nullptr)
    return 0;
  if (!Physics_Finite(x, y, angle)) return 0;
  const b2Transform placed(b2Vec2(x, y), b2Rot(angle));
  const b2Body* const otherBody = other->m_pPhysicsBody->m_pBody;
  for (const b2Fixture* a = self->m_pPhysicsBody->m_pBody->GetFixtureList(); a != nullptr; a = a->GetNext()) {
    for (const b2Fixture* b = otherBody->GetFixtureList(); b != nullptr; b = b->GetNext()) {
      if (b2TestOverlap(a->GetShape(), 0, b->GetShape(), 0, placed, otherBody->GetTransform())) return 1;
    }
  }
  return 0;
}
