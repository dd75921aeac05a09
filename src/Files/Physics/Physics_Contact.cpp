// The contact stack: every touching fixture pair of a game step is recorded
// once, with up to eight manifolds; after the step each pair raises one
// collision event in each of its two instances.
#include "Files/Physics/Physics_Contact.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Dispatch/Dispatch_EventPass.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Event.h"
#include "Files/Physics/Physics_Class.h"
#include "Memory/MemoryManager.h"

namespace {

// Records added each time the stack is full: the capacity goes 0, 10, 20 and so on.
constexpr int32_t kContactStackGrowth = 10;

// Both arrays use the same index, so a manifold and its world form stay paired. Past the eighth, a
// manifold is dropped with a warning and the record keeps the ones it has.
void AppendManifold(PhysicsContactRecord* record, const b2Manifold& manifold, const b2WorldManifold& world) {
  if (record->manifoldCount >= kPhysicsManifolds) {
    DebugConsole->Output("WARNING: Too many manifolds in collision\n");
    return;
  }
  record->manifolds[record->manifoldCount] = manifold;
  record->worldManifolds[record->manifoldCount] = world;
  record->manifoldCount++;
}

}  // namespace

// A shared non-zero group decides alone: two fixtures in group 3 collide, two in group -3 do not.
// Otherwise the masks packed in the user data decide, and both sides must agree. If a has category
// 1 and mask 2 while b has category 2 and mask 0, a accepts b but b refuses a, so they pass
// through each other.
bool CRunnerContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) {
  const b2Filter& a = fixtureA->GetFilterData();
  const b2Filter& b = fixtureB->GetFilterData();
  if (a.groupIndex == b.groupIndex && a.groupIndex != 0) return a.groupIndex > 0;
  const uintptr_t pa = fixtureA->GetUserData().pointer;
  const uintptr_t pb = fixtureB->GetUserData().pointer;
  return (Physics_FilterMask(pa) & Physics_FilterCategory(pb)) != 0 &&
         (Physics_FilterMask(pb) & Physics_FilterCategory(pa)) != 0;
}

void CRunnerContactListener::BeginContact(b2Contact* contact) {
  // Solid pairs are recorded once solved (PostSolve); sensors never are.
  if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) {
    // Box2D gives sensor pairs no manifold points, so such a record raises its events but reports
    // 0 collision points.
    ContactStack_Push(&m_pWorld->m_Contacts, contact);
  }
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) {
  ContactStack_Push(&m_pWorld->m_Contacts, contact);
}

// Finds the pair's record in either fixture order and adds the manifold to it, or starts a new
// record. A pair can be solved several times before the stack is emptied, and the merging is what
// keeps it to one event per instance.
void ContactStack_Push(ContactStack* stack, b2Contact* contact) {
  b2Fixture* const fa = contact->GetFixtureA();
  b2Fixture* const fb = contact->GetFixtureB();
  b2WorldManifold world;
  world.Initialize(contact->GetManifold(), fa->GetBody()->GetTransform(), fa->GetShape()->m_radius,
                   fb->GetBody()->GetTransform(), fb->GetShape()->m_radius);
  for (int32_t i = 0; i < stack->count; ++i) {
    PhysicsContactRecord* const r = &stack->records[i];
    if ((r->fixtureA == fa && r->fixtureB == fb) || (r->fixtureA == fb && r->fixtureB == fa)) {
      AppendManifold(r, *contact->GetManifold(), world);
      return;
    }
  }
  if (stack->count == stack->capacity) {
    const int32_t capacity = stack->capacity + kContactStackGrowth;
    auto* const grown = static_cast<PhysicsContactRecord*>(MemoryManager::Alloc(
        uint32_t(capacity) * uint32_t(sizeof(PhysicsContactRecord)), __FILE__, __LINE__, MemoryFill::Zero));
    std::memcpy(grown, stack->records, size_t(stack->count) * sizeof(PhysicsContactRecord));
    MemoryManager::Free(stack->records);
    stack->records = grown;
    stack->capacity = capacity;
  }
  PhysicsContactRecord* const r = &stack->records[stack->count];
  // The slot may still hold a popped record, so the count must be cleared before the first
  // manifold is appended.
  r->manifoldCount = 0;
  r->fixtureA = fa;
  r->fixtureB = fb;
  AppendManifold(r, *contact->GetManifold(), world);
  stack->count++;
}

// Hands out the newest record first. The record is not copied: it stays in the array just above
// the new count, and is valid only until the next push reuses the slot or grows the array.
PhysicsContactRecord* ContactStack_Pop(ContactStack* stack) {
  if (stack->count <= 0) return nullptr;
  stack->count--;
  return &stack->records[stack->count];
}

// Must run before a fixture's memory goes away, or the records would keep a dangling pointer.
// Records are blanked rather than removed, which leaves the order and count alone; ProcessContacts
// skips them.
void ContactStack_ForgetFixture(ContactStack* stack, const b2Fixture* fixture) {
  for (int32_t i = 0; i < stack->count; ++i) {
    if (stack->records[i].fixtureA == fixture) stack->records[i].fixtureA = nullptr;
    if (stack->records[i].fixtureB == fixture) stack->records[i].fixtureB = nullptr;
  }
  // The record whose events run stays readable without its fixture.
  if (stack->current != nullptr) {
    if (stack->current->fixtureA == fixture) stack->current->fixtureA = nullptr;
    if (stack->current->fixtureB == fixture) stack->current->fixtureB = nullptr;
  }
}

void CPhysicsWorld::ProcessContacts() {
  for (PhysicsContactRecord* r = ContactStack_Pop(&m_Contacts); r != nullptr; r = ContactStack_Pop(&m_Contacts)) {
    if (r->fixtureA == nullptr || r->fixtureB == nullptr) continue;
    CInstance* const a = Physics_BodyInstance(r->fixtureA->GetBody());
    CInstance* const b = Physics_BodyInstance(r->fixtureB->GetBody());
    // A copy: events may push nothing, but may forget fixtures of this record.
    m_Contacts.current = r;
    // Destroyed or deactivated instances keep their bodies until they leave
    // the room, but get no further events of the step: neither a contact of
    // one earlier in the step nor the second event of a side that the first
    // event took away.
    if (a != nullptr && b != nullptr && Dispatch_InPlay(a) && Dispatch_InPlay(b)) {
      // The collision event is selected by the other instance's object index, so each side runs
      // its handler for the object it touched.
      PerformEvent_Instance(a, b, eEventCollision, b->m_objectIndex);
      // Only b is tested again, so b still gets its event when the first one took a out of play.
      if (Dispatch_InPlay(b)) PerformEvent_Instance(b, a, eEventCollision, a->m_objectIndex);
    }
    m_Contacts.current = nullptr;
  }
}

// Guards the collision queries below: outside a running collision event there is no current
// record, and every instance gets false.
bool CPhysicsWorld::InCurrentContact(const CInstance* instance) const {
  const PhysicsContactRecord* const r = m_Contacts.current;
  if (r == nullptr) return false;
  return (r->fixtureA != nullptr && Physics_BodyInstance(r->fixtureA->GetBody()) == instance) ||
         (r->fixtureB != nullptr && Physics_BodyInstance(r->fixtureB->GetBody()) == instance);
}

// Turns an index over all points of the record into a manifold and a point within it. With
// manifolds of 2, 1 and 2 points, index 3 passes the first two (total 3) and gives manifold 2,
// point 0; index 5 is past the end and gives false. The outputs are written only on success.
bool CPhysicsWorld::ChooseRecordManifold(const CInstance* instance, int32_t index, int32_t* manifold,
                                         int32_t* point) const {
  if (index < 0 || !InCurrentContact(instance)) return false;
  const PhysicsContactRecord* const r = m_Contacts.current;
  int32_t total = 0;
  for (int32_t m = 0; m < r->manifoldCount; ++m) {
    const int32_t n = r->manifolds[m].pointCount;
    if (index < total + n) {
      *manifold = m;
      *point = index - total;
      return true;
    }
    total += n;
  }
  return false;
}

int32_t CPhysicsWorld::GetCollisionPointCount(const CInstance* instance) const {
  if (!InCurrentContact(instance)) return 0;
  const PhysicsContactRecord* const r = m_Contacts.current;
  int32_t total = 0;
  for (int32_t m = 0; m < r->manifoldCount; ++m) total += r->manifolds[m].pointCount;
  return total;
}

// The world's metres are divided by the scale to give room units: at scale 0.1, 2.5 becomes 25. On
// 0, x and y are left untouched.
int CPhysicsWorld::GetCollisionPoint(const CInstance* instance, int32_t index, float* x, float* y) const {
  int32_t m = 0, p = 0;
  if (!ChooseRecordManifold(instance, index, &m, &p)) return 0;
  const b2Vec2 at = m_Contacts.current->worldManifolds[m].points[p];
  *x = at.x * (1.0f / m_scale);
  *y = at.y * (1.0f / m_scale);
  return 1;
}

// A direction has no length to convert, so the scale is not applied. Every point of one manifold
// gives the same normal, and both instances of the pair read it with the same sign.
int CPhysicsWorld::GetCollisionNormal(const CInstance* instance, int32_t index, float* x, float* y) const {
  int32_t m = 0, p = 0;
  if (!ChooseRecordManifold(instance, index, &m, &p)) return 0;
  *x = m_Contacts.current->worldManifolds[m].normal.x;
  *y = m_Contacts.current->worldManifolds[m].normal.y;
  return 1;
}
