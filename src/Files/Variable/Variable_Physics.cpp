/*
 * Reads and writes the physics body of an instance for scripts, converting between Box2D's units
 * and the script's. Body finds the b2Body behind an instance, and ScaledBody adds the scale of the
 * current room's world, so lengths are divided by it on reading and multiplied by it on writing.
 * Positions, rotation and velocities are written through the instance's own physics wrapper, while
 * damping and flags go straight to the b2Body. A return of 0 means there was no body, world or
 * usable room speed; a setter that returns 1 may still have turned the value down.
 */
#include "Files/Variable/Variable_Physics.h"

#include <cmath>

#include "Files/Code/Code_RValue.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Physics/Physics_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Step/Run_Main.h"

namespace {

constexpr float kPi = 3.1415927f;

// The world belongs to the current room and is not taken from the instance. It is null with no
// room, and also in a room without physics.
CPhysicsWorld* World() { return g_RunState.pRoom != nullptr ? g_RunState.pRoom->m_pPhysicsWorld : nullptr; }

// A non-null result also proves that inst and inst->m_pPhysicsBody are non-null. The setters rely
// on this when they use the wrapper without a test of their own.
b2Body* Body(const CInstance* inst) {
  return inst != nullptr && inst->m_pPhysicsBody != nullptr ? inst->m_pPhysicsBody->m_pBody : nullptr;
}

// The body and the world's scale, or null.
b2Body* ScaledBody(const CInstance* inst, float* scale) {
  // The scale is written only on success. Callers start it at 0, so they must test the returned
  // body before dividing by it.
  b2Body* const body = Body(inst);
  const CPhysicsWorld* const w = World();
  if (body == nullptr || w == nullptr) return nullptr;
  *scale = w->m_scale;
  return body;
}

// The room speed for the phy_speed variables; below 1 they give no value.
bool RoomSpeed(float* speed) {
  // The phy_speed getters divide by this value, so refusing anything below 1 also keeps a zero out
  // of the division.
  const int32_t s = Run_RoomSpeed();
  if (s < 1) return false;
  *speed = float(s);
  return true;
}

float Value(const RValue* v) { return float(RValue_AsReal(v)); }

// A negative index reads element 0, so phy_collision_x[-1] gives the same as phy_collision_x[0].
int32_t Element(int32_t index) { return index < 0 ? 0 : index; }

}  // namespace

int GV_PhyRotation(CInstance* inst, int32_t, RValue* out) {
  const b2Body* const b = Body(inst);
  // Box2D keeps angles in radians: an angle of 1.5707964 gives 90.
  return b != nullptr ? Variable_GiveReal(out, b->GetAngle() * 180.0f / kPi) : 0;
}
int SV_PhyRotation(CInstance* inst, int32_t, const RValue* value) {
  if (Body(inst) == nullptr) return 0;
  // The value is handed over as the script gave it, with no conversion to radians on this side.
  inst->m_pPhysicsBody->SetRotation(Value(value));
  return 1;
}

int GV_PhyPositionX(CInstance* inst, int32_t, RValue* out) {
  float s = 0;
  const b2Body* const b = ScaledBody(inst, &s);
  // The scale is world units per pixel: a body at 5 with a scale of 0.1 reads as 50.
  return b != nullptr ? Variable_GiveReal(out, b->GetPosition().x / s) : 0;
}
int SV_PhyPositionX(CInstance* inst, int32_t, const RValue* value) {
  float s = 0;
  const b2Body* const b = ScaledBody(inst, &s);
  if (b == nullptr) return 0;
  // SetPosition takes both coordinates, so y is passed back as the body holds it, already in world
  // units and not to be scaled again. Writing 50 at a scale of 0.1 sets x to 5.
  inst->m_pPhysicsBody->SetPosition(Value(value) * s, b->GetPosition().y);
  return 1;
}
int GV_PhyPositionY(CInstance* inst, int32_t, RValue* out) {
  float s = 0;
  const b2Body* const b = ScaledBody(inst, &s);
  return b != nullptr ? Variable_GiveReal(out, b->GetPosition().y / s) : 0;
}
int SV_PhyPositionY(CInstance* inst, int32_t, const RValue* value) {
  float s = 0;
  const b2Body* const b = ScaledBody(inst, &s);
  if (b == nullptr) return 0;
  inst->m_pPhysicsBody->SetPosition(b->GetPosition().x, Value(value) * s);
  return 1;
}

int GV_PhyAngularVelocity(CInstance* inst, int32_t, RValue* out) {
  const b2Body* const b = Body(inst);
  // Radians per second become degrees per second. No length is involved, so neither the scale nor
  // a world is needed.
  return b != nullptr ? Variable_GiveReal(out, b->GetAngularVelocity() * 180.0f / kPi) : 0;
}
int SV_PhyAngularVelocity(CInstance* inst, int32_t, const RValue* value) {
  if (Body(inst) == nullptr) return 0;
  inst->m_pPhysicsBody->SetAngularVelocity(Value(value));
  return 1;
}

int GV_PhyLinearVelocityX(CInstance* inst, int32_t, RValue* out) {
  float s = 0;
  const b2Body* const b = ScaledBody(inst, &s);
  // Gives pixels per second; phy_speed_x below gives pixels per room step instead.
  return b != nullptr ? Variable_GiveReal(out, b->GetLinearVelocity().x / s) : 0;
}
int SV_PhyLinearVelocityX(CInstance* inst, int32_t, const RValue* value) {
  float s = 0;
  const b2Body* const b = ScaledBody(inst, &s);
  if (b == nullptr) return 0;
  // Only x is replaced; the y velocity goes back in unscaled, as it was read.
  inst->m_pPhysicsBody->SetLinearVelocity(Value(value) * s, b->GetLinearVelocity().y);
  return 1;
}
int GV_PhyLinearVelocityY(CInstance* inst, int32_t, RValue* out) {
  float s = 0;
  const b2Body* const b = ScaledBody(inst, &s);
  return b != nullptr ? Variable_GiveReal(out, b->GetLinearVelocity().y / s) : 0;
}
int SV_PhyLinearVelocityY(CInstance* inst, int32_t, const RValue* value) {
  float s = 0;
  const b2Body* const b = ScaledBody(inst, &s);
  if (b == nullptr) return 0;
  inst->m_pPhysicsBody->SetLinearVelocity(b->GetLinearVelocity().x, Value(value) * s);
  return 1;
}

int GV_PhySpeedX(CInstance* inst, int32_t, RValue* out) {
  float s = 0, speed = 0;
  const b2Body* const b = ScaledBody(inst, &s);
  if (b == nullptr || !RoomSpeed(&speed)) return 0;
  // Pixels per step: a velocity of 6 at a scale of 0.1 and a room speed of 30 gives 6 / 0.1 / 30 =
  // 2.
  return Variable_GiveReal(out, b->GetLinearVelocity().x / s / speed);
}
int SV_PhySpeedX(CInstance* inst, int32_t, const RValue* value) {
  float s = 0, speed = 0;
  const b2Body* const b = ScaledBody(inst, &s);
  if (b == nullptr || !RoomSpeed(&speed)) return 0;
  // The inverse of the getter: 2 pixels per step at a scale of 0.1 and a room speed of 30 gives 2
  // * 0.1 * 30 = 6. The result depends on the room speed at the time of the write, so a later
  // change of room speed changes what the getter reports for the same velocity.
  inst->m_pPhysicsBody->SetLinearVelocity(Value(value) * s * speed, b->GetLinearVelocity().y);
  return 1;
}
int GV_PhySpeedY(CInstance* inst, int32_t, RValue* out) {
  float s = 0, speed = 0;
  const b2Body* const b = ScaledBody(inst, &s);
  if (b == nullptr || !RoomSpeed(&speed)) return 0;
  return Variable_GiveReal(out, b->GetLinearVelocity().y / s / speed);
}
int SV_PhySpeedY(CInstance* inst, int32_t, const RValue* value) {
  float s = 0, speed = 0;
  const b2Body* const b = ScaledBody(inst, &s);
  if (b == nullptr || !RoomSpeed(&speed)) return 0;
  inst->m_pPhysicsBody->SetLinearVelocity(b->GetLinearVelocity().x, Value(value) * s * speed);
  return 1;
}
int GV_PhySpeed(CInstance* inst, int32_t, RValue* out) {
  float s = 0, speed = 0;
  const b2Body* const b = ScaledBody(inst, &s);
  if (b == nullptr || !RoomSpeed(&speed)) return 0;
  // Both components are brought to pixels per step before the length is taken, so 3 and 4 give 5.
  // The result has no sign or direction.
  const float x = b->GetLinearVelocity().x / s / speed, y = b->GetLinearVelocity().y / s / speed;
  return Variable_GiveReal(out, std::sqrt(x * x + y * y));
}

int GV_PhyAngularDamping(CInstance* inst, int32_t, RValue* out) {
  const b2Body* const b = Body(inst);
  return b != nullptr ? Variable_GiveReal(out, b->GetAngularDamping()) : 0;
}
int SV_PhyAngularDamping(CInstance* inst, int32_t, const RValue* value) {
  b2Body* const b = Body(inst);
  if (b == nullptr) return 0;
  const float v = Value(value);
  // Written as a negated >= so that NaN, which fails every comparison, is refused along with
  // negative numbers. The isfinite test then catches positive infinity. The body keeps its old
  // damping, and the return of 1 still counts the write as handled.
  if (!(v >= 0.0f) || !std::isfinite(v)) {
    Physics_Refuse("angularDamping >= 0.0f");
    return 1;
  }
  b->SetAngularDamping(v);
  return 1;
}
int GV_PhyLinearDamping(CInstance* inst, int32_t, RValue* out) {
  const b2Body* const b = Body(inst);
  return b != nullptr ? Variable_GiveReal(out, b->GetLinearDamping()) : 0;
}
int SV_PhyLinearDamping(CInstance* inst, int32_t, const RValue* value) {
  b2Body* const b = Body(inst);
  if (b == nullptr) return 0;
  const float v = Value(value);
  // The same test as for angular damping: negative numbers, NaN and infinity leave the body as it
  // was.
  if (!(v >= 0.0f) || !std::isfinite(v)) {
    Physics_Refuse("linearDamping >= 0.0f");
    return 1;
  }
  b->SetLinearDamping(v);
  return 1;
}

int GV_PhyBullet(CInstance* inst, int32_t, RValue* out) {
  const b2Body* const b = Body(inst);
  return b != nullptr ? Variable_GiveReal(out, b->IsBullet() ? 1.0 : 0.0) : 0;
}
int SV_PhyBullet(CInstance* inst, int32_t, const RValue* value) {
  b2Body* const b = Body(inst);
  if (b == nullptr) return 0;
  // Flags count as true above one half, so 1 sets it while 0.5 and 0 clear it.
  b->SetBullet(RValue_AsReal(value) > 0.5);
  return 1;
}
int GV_PhyFixedRotation(CInstance* inst, int32_t, RValue* out) {
  const b2Body* const b = Body(inst);
  return b != nullptr ? Variable_GiveReal(out, b->IsFixedRotation() ? 1.0 : 0.0) : 0;
}
int SV_PhyFixedRotation(CInstance* inst, int32_t, const RValue* value) {
  b2Body* const b = Body(inst);
  if (b == nullptr) return 0;
  b->SetFixedRotation(RValue_AsReal(value) > 0.5);
  return 1;
}
int GV_PhyActive(CInstance* inst, int32_t, RValue* out) {
  const b2Body* const b = Body(inst);
  return b != nullptr ? Variable_GiveReal(out, b->IsEnabled() ? 1.0 : 0.0) : 0;
}
int SV_PhyActive(CInstance* inst, int32_t, const RValue* value) {
  b2Body* const b = Body(inst);
  if (b == nullptr) return 0;
  // Box2D does not allow a body to be enabled or disabled while its world is locked during a step.
  // A write made then, for instance from a collision event, is dropped and still returns 1, and it
  // is not kept for later.
  if (inst->m_pPhysicsBody->m_pWorld->Locked()) return 1;
  b->SetEnabled(RValue_AsReal(value) > 0.5);
  return 1;
}

int GV_PhyMass(CInstance* inst, int32_t, RValue* out) {
  const b2Body* const b = Body(inst);
  // The mass is in Box2D's own unit, so no pixel scale is applied.
  return b != nullptr ? Variable_GiveReal(out, b->GetMass()) : 0;
}
int GV_PhyInertia(CInstance* inst, int32_t, RValue* out) {
  const b2Body* const b = Body(inst);
  // b2Body::GetInertia is already about the origin.
  return b != nullptr ? Variable_GiveReal(out, b->GetInertia()) : 0;
}
int GV_PhyComX(CInstance* inst, int32_t, RValue* out) {
  float s = 0;
  const b2Body* const b = ScaledBody(inst, &s);
  // The centre of mass in room coordinates, not as an offset from the body's position.
  return b != nullptr ? Variable_GiveReal(out, b->GetWorldCenter().x / s) : 0;
}
int GV_PhyComY(CInstance* inst, int32_t, RValue* out) {
  float s = 0;
  const b2Body* const b = ScaledBody(inst, &s);
  return b != nullptr ? Variable_GiveReal(out, b->GetWorldCenter().y / s) : 0;
}
int GV_PhyDynamic(CInstance* inst, int32_t, RValue* out) {
  const b2Body* const b = Body(inst);
  // A static body reads 0 here and in phy_kinematic, so both being 0 tells a static body.
  return b != nullptr ? Variable_GiveReal(out, b->GetType() == b2_dynamicBody ? 1.0 : 0.0) : 0;
}
int GV_PhyKinematic(CInstance* inst, int32_t, RValue* out) {
  const b2Body* const b = Body(inst);
  return b != nullptr ? Variable_GiveReal(out, b->GetType() == b2_kinematicBody ? 1.0 : 0.0) : 0;
}
int GV_PhySleeping(CInstance* inst, int32_t, RValue* out) {
  const b2Body* const b = Body(inst);
  // Inverted, because Box2D reports being awake and the variable reports being asleep.
  return b != nullptr ? Variable_GiveReal(out, b->IsAwake() ? 0.0 : 1.0) : 0;
}
int GV_PhyPositionXPrevious(CInstance* inst, int32_t, RValue* out) {
  float s = 0;
  // The body itself is not needed here. The call supplies the scale and proves that the wrapper,
  // which holds the previous position in world units, exists.
  if (ScaledBody(inst, &s) == nullptr) return 0;
  return Variable_GiveReal(out, inst->m_pPhysicsBody->m_previousX / s);
}
int GV_PhyPositionYPrevious(CInstance* inst, int32_t, RValue* out) {
  float s = 0;
  if (ScaledBody(inst, &s) == nullptr) return 0;
  return Variable_GiveReal(out, inst->m_pPhysicsBody->m_previousY / s);
}

int GV_PhyCollisionPoints(CInstance* inst, int32_t, RValue* out) {
  const CPhysicsWorld* const w = World();
  // No current contact is asked for, unlike in CollisionQuery, so the count can be read at any
  // time while a body and a world exist.
  if (Body(inst) == nullptr || w == nullptr) return 0;
  return Variable_GiveReal(out, w->GetCollisionPointCount(inst));
}

namespace {

// Fails outside the instance's own contact; an element past the contact's
// last point reads 0.
int CollisionQuery(CInstance* inst, int32_t index, RValue* out, bool normal, bool wantY) {
  const CPhysicsWorld* const w = World();
  if (Body(inst) == nullptr || w == nullptr || !w->InCurrentContact(inst)) return 0;
  float x = 0, y = 0;
  // The flag picks the source: contact points or contact normals. Both fill x and y together, and
  // wantY then picks the one to return.
  const int found = normal ? w->GetCollisionNormal(inst, Element(index), &x, &y)
                           : w->GetCollisionPoint(inst, Element(index), &x, &y);
  // Still a success with the value 0, so a loop that runs past the last point does not fail the
  // way a read outside a contact does.
  if (found == 0) return Variable_GiveReal(out, 0.0);
  return Variable_GiveReal(out, wantY ? y : x);
}

}  // namespace

// The two flags choose normal or point, then y or x.
int GV_PhyCollisionX(CInstance* inst, int32_t index, RValue* out) { return CollisionQuery(inst, index, out, false, false); }
int GV_PhyCollisionY(CInstance* inst, int32_t index, RValue* out) { return CollisionQuery(inst, index, out, false, true); }
int GV_PhyColNormalX(CInstance* inst, int32_t index, RValue* out) { return CollisionQuery(inst, index, out, true, false); }
int GV_PhyColNormalY(CInstance* inst, int32_t index, RValue* out) { return CollisionQuery(inst, index, out, true, true); }
