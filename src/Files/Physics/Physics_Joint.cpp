// Joints: records by id over the library's joints, their values by code, and
// the creators. Box2D 2.4 joints take stiffness and damping; the records keep
// the frequency and damping ratio that game code speaks in and turn them into
// those. A rope is a distance joint free between zero and its maximum length.
#include "Files/Physics/Physics_Joint.h"

#include <cfloat>
#include <cmath>

#include "Files/Physics/Physics_Class.h"

namespace {

// Created by the first Table call. The lookups test for null instead, so searching does not create
// it.
Hash<CPhysicsJoint>* g_pJoints = nullptr;
int32_t g_LastJointId = 0;

Hash<CPhysicsJoint>& Table() {
  if (g_pJoints == nullptr) g_pJoints = new Hash<CPhysicsJoint>(512);
  return *g_pJoints;
}

// The kind of a record: the library's, with ropes told apart.
int32_t KindOf(const CPhysicsJoint* record, bool rope) {
  // The library reports a rope as a distance joint, so the flag must be asked first. For all
  // others the number is the library's own type, which the kJoint constants must therefore match.
  if (rope) return kJointRope;
  return int32_t(record->m_pJoint->GetType());
}

// Checks one to four values; those left out default to 0, which is finite and cannot fail the
// test.
bool Usable(float a, float b = 0.0f, float c = 0.0f, float d = 0.0f) {
  if (Physics_Finite(a, b, c, d)) return true;
  Physics_Refuse("b2IsValid(value)");
  return false;
}

// Zero is allowed for both values, and for a weld or distance joint a frequency of 0 means no
// spring.
bool SpringUsable(float frequency, float ratio) {
  if (Physics_Finite(frequency, ratio) && frequency >= 0.0f && ratio >= 0.0f) return true;
  Physics_Refuse("frequency >= 0.0f && dampingRatio >= 0.0f");
  return false;
}

void WakeBoth(const CPhysicsObject* a, const CPhysicsObject* b) {
  a->m_pBody->SetAwake(true);
  b->m_pBody->SetAwake(true);
}

// Last step of every creator: makes the joint and its record, then stores what the library does
// not keep. Frequency and ratio must be set before ApplySpring, which reads them. Returns the new
// id, or -1 if the joint could not be made.
int32_t Finish(CPhysicsWorld* w, const b2JointDef& def, float frequency, float ratio, bool rope) {
  CPhysicsJoint* const record = CPhysicsJoint::Create(w, &def);
  if (record == nullptr) return -1;
  record->m_frequency = frequency;
  record->m_dampingRatio = ratio;
  record->m_rope = rope;
  // A rope is left out because, with a frequency of 0, ApplySpring would raise its minimum length
  // to its full length and turn it into a rigid rod.
  if (!rope) record->ApplySpring();
  return record->m_id;
}

}  // namespace

CPhysicsJoint* CPhysicsJoint::Create(CPhysicsWorld* world, const b2JointDef* def) {
  // The library does not allow joints to be created while it is stepping, as from within a contact
  // callback.
  if (world->Locked()) return nullptr;
  // Every kind joins two bodies; the library stops the process on one body
  // joined to itself.
  if (def->bodyA == def->bodyB) {
    Physics_Refuse("def->bodyA != def->bodyB");
    return nullptr;
  }
  // The library allocates and owns the joint; the record only points to it, and the two are
  // released separately in Delete.
  b2Joint* const joint = world->m_pWorld->CreateJoint(def);
  if (joint == nullptr) return nullptr;
  auto* const record = new CPhysicsJoint();
  record->m_pWorld = world;
  record->m_pJoint = joint;
  record->m_id = ++g_LastJointId;
  Table().Add(record->m_id, record);
  return record;
}

CPhysicsJoint* CPhysicsJoint::Find(int32_t id) { return g_pJoints != nullptr ? g_pJoints->Find(id) : nullptr; }

// Goes through the whole table, since it is keyed by id and not by joint, so the cost grows with
// the table. The mask is the index of the last bucket, hence the comparison with <=.
CPhysicsJoint* CPhysicsJoint::FindByJoint(const b2Joint* joint) {
  if (g_pJoints == nullptr) return nullptr;
  for (int32_t i = 0; i <= g_pJoints->m_Mask; ++i) {
    for (HashNode<CPhysicsJoint>* n = g_pJoints->m_pBuckets[i].m_pFirst; n != nullptr; n = n->m_pNext) {
      if (n->m_pValue->m_pJoint == joint) return n->m_pValue;
    }
  }
  return nullptr;
}

// Returns 0 and changes nothing when the id is unknown, the joint belongs to another world, or the
// world is in its step. Deleting one joint may also delete the gears that couple it, so ids other
// than the given one can become invalid.
int CPhysicsJoint::Delete(CPhysicsWorld* world, int32_t id) {
  CPhysicsJoint* const record = Find(id);
  if (record == nullptr || world == nullptr || world->m_pWorld == nullptr || record->m_pWorld != world) return 0;
  if (world->Locked()) return 0;
  b2Joint* const joint = record->m_pJoint;
  // A gear joint holds the joints it couples: it goes first.
  if (joint->GetType() == e_revoluteJoint || joint->GetType() == e_prismaticJoint) {
    for (b2Joint* j = world->m_pWorld->GetJointList(); j != nullptr;) {
      b2Joint* const next = j->GetNext();
      if (j->GetType() == e_gearJoint) {
        auto* const gear = static_cast<b2GearJoint*>(j);
        if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) {
          const CPhysicsJoint* const g = FindByJoint(j);
          if (g != nullptr) {
            // The recursion goes one level deep: a gear is neither revolute nor prismatic, so the
            // inner call does no search of its own.
            Delete(world, g->m_id);
            // The walk begins again at the head after each removal, so it never follows a link out
            // of a destroyed joint.
            j = world->m_pWorld->GetJointList();
            continue;
          }
          // A gear without a record has no id to delete by and is destroyed directly.
          world->m_pWorld->DestroyJoint(j);
          j = world->m_pWorld->GetJointList();
          continue;
        }
      }
      j = next;
    }
  }
  // The record leaves the table first, so no lookup can find one whose joint is already gone. The
  // joint pointer was copied earlier and does not depend on the record.
  g_pJoints->Remove(id);
  world->m_pWorld->DestroyJoint(joint);
  delete record;
  return 1;
}

// Takes the head of the body's joint list anew on each pass, because deleting one joint can remove
// a gear further along the same list.
void CPhysicsJoint::DeleteBodyJoints(CPhysicsWorld* world, b2Body* body) {
  while (body->GetJointList() != nullptr) {
    b2Joint* const joint = body->GetJointList()->joint;
    const CPhysicsJoint* const record = FindByJoint(joint);
    if (record != nullptr) {
      // A refused deletion leaves the same joint at the head, so without this return the loop
      // would never end.
      if (Delete(world, record->m_id) == 0) return;
    } else {
      if (world->Locked()) return;
      world->m_pWorld->DestroyJoint(joint);
    }
  }
}

void CPhysicsJoint::DeleteAll() {
  if (g_pJoints != nullptr) {
    // The id counter keeps its value, so ids held from before do not match joints made later.
    g_pJoints->Clear(1);
    delete g_pJoints;
    g_pJoints = nullptr;
  }
}

void CPhysicsJoint::ApplySpring() {
  b2Joint* const j = m_pJoint;
  float stiffness = 0.0f, damping = 0.0f;
  switch (j->GetType()) {
    case e_distanceJoint: {
      auto* const d = static_cast<b2DistanceJoint*>(j);
      // With a frequency, the length limits are opened fully so that the spring alone governs the
      // distance.
      if (m_frequency > 0.0f) {
        b2LinearStiffness(stiffness, damping, m_frequency, m_dampingRatio, j->GetBodyA(), j->GetBodyB());
        d->SetMinLength(0.0f);
        d->SetMaxLength(FLT_MAX);
      } else {
        d->SetMinLength(d->GetLength());
        d->SetMaxLength(d->GetLength());
      }
      d->SetStiffness(stiffness);
      d->SetDamping(damping);
      break;
    }
    case e_wheelJoint: {
      // There is no separate case for a frequency of 0: the formula then gives 0 for both values
      // and the wheel has no suspension spring.
      b2LinearStiffness(stiffness, damping, m_frequency, m_dampingRatio, j->GetBodyA(), j->GetBodyB());
      static_cast<b2WheelJoint*>(j)->SetStiffness(stiffness);
      static_cast<b2WheelJoint*>(j)->SetDamping(damping);
      break;
    }
    case e_weldJoint: {
      // At a frequency of 0 both values stay 0, which the library takes as a weld that is rigid in
      // rotation.
      if (m_frequency > 0.0f) {
        b2AngularStiffness(stiffness, damping, m_frequency, m_dampingRatio, j->GetBodyA(), j->GetBodyB());
      }
      static_cast<b2WeldJoint*>(j)->SetStiffness(stiffness);
      static_cast<b2WeldJoint*>(j)->SetDamping(damping);
      break;
    }
    // Joints without a spring are left alone, which is why Finish may call this for any kind but a
    // rope.
    default:
      break;
  }
}

// Reads one value by its code. A code that does not apply to this kind of joint gives 0, which the
// caller cannot tell from a real 0. Lengths and positions are in world units; nothing is scaled to
// pixels here.
float CPhysicsJoint::GetValue(int32_t code) const {
  b2Joint* const j = m_pJoint;
  const int32_t kind = KindOf(this, m_rope);
  const float invDt = 1.0f / float(m_pWorld->m_updateSpeed);
  switch (code) {
    case 0: return j->GetAnchorA().x;
    case 1: return j->GetAnchorA().y;
    case 2: return j->GetAnchorB().x;
    case 3: return j->GetAnchorB().y;
    case 4: return j->GetReactionForce(invDt).x;
    case 5: return j->GetReactionForce(invDt).y;
    case 6: return j->GetReactionTorque(invDt);
    case 7:
      // The kind must be tested before each cast, because a static_cast to the wrong joint class
      // reads another object's layout.
      if (kind == kJointRevolute) return static_cast<b2RevoluteJoint*>(j)->GetMotorSpeed();
      if (kind == kJointPrismatic) return static_cast<b2PrismaticJoint*>(j)->GetMotorSpeed();
      if (kind == kJointWheel) return static_cast<b2WheelJoint*>(j)->GetMotorSpeed();
      return 0.0f;
    case 8:
      // These angles are returned in radians, while the limits under codes 19 and 20 are returned
      // in degrees.
      if (kind == kJointRevolute) return static_cast<b2RevoluteJoint*>(j)->GetJointAngle();
      if (kind == kJointWeld) return static_cast<b2WeldJoint*>(j)->GetReferenceAngle();
      return 0.0f;
    case 9:
      if (kind == kJointRevolute) return static_cast<b2RevoluteJoint*>(j)->GetMotorTorque(invDt);
      if (kind == kJointWheel) return static_cast<b2WheelJoint*>(j)->GetMotorTorque(invDt);
      return 0.0f;
    case 10:
      if (kind == kJointRevolute) return static_cast<b2RevoluteJoint*>(j)->GetMaxMotorTorque();
      if (kind == kJointWheel) return static_cast<b2WheelJoint*>(j)->GetMaxMotorTorque();
      return 0.0f;
    case 11:
      if (kind == kJointPrismatic) return static_cast<b2PrismaticJoint*>(j)->GetJointTranslation();
      if (kind == kJointWheel) return static_cast<b2WheelJoint*>(j)->GetJointTranslation();
      return 0.0f;
    case 12:
      if (kind == kJointPrismatic) return static_cast<b2PrismaticJoint*>(j)->GetJointSpeed();
      if (kind == kJointWheel) return static_cast<b2WheelJoint*>(j)->GetJointLinearSpeed();
      return 0.0f;
    case 13: return kind == kJointPrismatic ? static_cast<b2PrismaticJoint*>(j)->GetMotorForce(invDt) : 0.0f;
    case 14: return kind == kJointPrismatic ? static_cast<b2PrismaticJoint*>(j)->GetMaxMotorForce() : 0.0f;
    case 15:
      // A rope has its own kind and gets 0 here; its length is read with code 22.
      if (kind == kJointDistance) return static_cast<b2DistanceJoint*>(j)->GetLength();
      if (kind == kJointPulley) return static_cast<b2PulleyJoint*>(j)->GetLengthA();
      return 0.0f;
    case 16: return kind == kJointPulley ? static_cast<b2PulleyJoint*>(j)->GetLengthB() : 0.0f;
    // These come from the record because the library holds only the stiffness and damping derived
    // from them.
    case 17: return (kind == kJointDistance || kind == kJointWheel || kind == kJointWeld) ? m_dampingRatio : 0.0f;
    case 18: return (kind == kJointDistance || kind == kJointWheel || kind == kJointWeld) ? m_frequency : 0.0f;
    case 19:
      // A lower limit of -1.5708 radians is returned as about -90.
      return kind == kJointRevolute ? static_cast<b2RevoluteJoint*>(j)->GetLowerLimit() * 180.0f / 3.1415927f : 0.0f;
    case 20:
      return kind == kJointRevolute ? static_cast<b2RevoluteJoint*>(j)->GetUpperLimit() * 180.0f / 3.1415927f : 0.0f;
    case 21:
      return kind == kJointRevolute && static_cast<b2RevoluteJoint*>(j)->IsLimitEnabled() ? 1.0f : 0.0f;
    case 22: return kind == kJointRope ? static_cast<b2DistanceJoint*>(j)->GetMaxLength() : 0.0f;
    case 23: return kind == kJointFriction ? static_cast<b2FrictionJoint*>(j)->GetMaxTorque() : 0.0f;
    case 24: return kind == kJointFriction ? static_cast<b2FrictionJoint*>(j)->GetMaxForce() : 0.0f;
    default: return 0.0f;
  }
}

// Changes one value by its code. Codes that can only be read, such as the anchors and reaction
// forces, are ignored without a message, as are codes that do not fit the kind.
void CPhysicsJoint::SetValue(int32_t code, float value) {
  b2Joint* const j = m_pJoint;
  const int32_t kind = KindOf(this, m_rope);
  // Tested before the code is looked at, so a NaN or infinite value is reported even for a code
  // that would have been ignored.
  if (!std::isfinite(value)) {
    Physics_Refuse("b2IsValid(value)");
    return;
  }
  switch (code) {
    case 7:
      if (kind != kJointRevolute && kind != kJointPrismatic && kind != kJointWheel) return;
      // A sleeping pair is not simulated, so both bodies are woken to let the new motor speed take
      // effect.
      j->GetBodyA()->SetAwake(true);
      j->GetBodyB()->SetAwake(true);
      if (kind == kJointRevolute) static_cast<b2RevoluteJoint*>(j)->SetMotorSpeed(value);
      if (kind == kJointPrismatic) static_cast<b2PrismaticJoint*>(j)->SetMotorSpeed(value);
      if (kind == kJointWheel) static_cast<b2WheelJoint*>(j)->SetMotorSpeed(value);
      return;
    case 10:
      if (kind == kJointRevolute) static_cast<b2RevoluteJoint*>(j)->SetMaxMotorTorque(value);
      if (kind == kJointWheel) static_cast<b2WheelJoint*>(j)->SetMaxMotorTorque(value);
      return;
    case 14:
      if (kind == kJointPrismatic) static_cast<b2PrismaticJoint*>(j)->SetMaxMotorForce(value);
      return;
    case 15:
      if (kind == kJointDistance) {
        auto* const d = static_cast<b2DistanceJoint*>(j);
        d->SetLength(value);
        ApplySpring();
      }
      return;
    case 17:
    case 18:
      if (kind != kJointDistance && kind != kJointWheel && kind != kJointWeld) return;
      // Refused before the record is touched, so the stored values and the joint's stiffness and
      // damping stay in step.
      if (value < 0.0f) {
        Physics_Refuse(code == 17 ? "dampingRatio >= 0.0f" : "frequency >= 0.0f");
        return;
      }
      (code == 17 ? m_dampingRatio : m_frequency) = value;
      // Stiffness depends on the frequency and damping on both values, so both are derived again
      // whichever one changed.
      ApplySpring();
      return;
    case 19:
    case 20: {
      if (kind != kJointRevolute) return;
      auto* const r = static_cast<b2RevoluteJoint*>(j);
      const float angle = value * 3.1415927f / 180.0f;
      // The other limit is read back from the joint, and the pair must be in order after every
      // call. To move limits of 0 and 45 degrees to 90 and 120, the upper must be set first;
      // setting the lower to 90 first would be refused.
      const float lower = code == 19 ? angle : r->GetLowerLimit();
      const float upper = code == 20 ? angle : r->GetUpperLimit();
      if (!(lower <= upper)) {
        Physics_Refuse("lower <= upper");
        return;
      }
      r->SetLimits(lower, upper);
      return;
    }
    case 21:
      // The switch travels as a float: 1 turns the limit on and 0 turns it off, with 0.5 still
      // counting as off.
      if (kind == kJointRevolute) static_cast<b2RevoluteJoint*>(j)->EnableLimit(value > 0.5f);
      return;
    case 22:
      // Only the upper bound moves; the minimum stays as the creator set it, so the rope can still
      // go slack.
      if (kind == kJointRope) static_cast<b2DistanceJoint*>(j)->SetMaxLength(value);
      return;
    case 23:
    case 24:
      if (kind != kJointFriction) return;
      if (value < 0.0f) {
        Physics_Refuse(code == 23 ? "b2IsValid(torque) && torque >= 0.0f" : "b2IsValid(force) && force >= 0.0f");
        return;
      }
      if (code == 23) static_cast<b2FrictionJoint*>(j)->SetMaxTorque(value);
      if (code == 24) static_cast<b2FrictionJoint*>(j)->SetMaxForce(value);
      return;
    default:
      return;
  }
}

// Covers the three kinds that have a motor and ignores the rest. It can test the library's type
// directly, since a rope is a distance joint and is excluded either way.
void CPhysicsJoint::EnableMotor(bool on) {
  b2Joint* const j = m_pJoint;
  const b2JointType type = j->GetType();
  if (type != e_revoluteJoint && type != e_prismaticJoint && type != e_wheelJoint) return;
  j->GetBodyA()->SetAwake(true);
  j->GetBodyB()->SetAwake(true);
  if (type == e_revoluteJoint) static_cast<b2RevoluteJoint*>(j)->EnableMotor(on);
  if (type == e_prismaticJoint) static_cast<b2PrismaticJoint*>(j)->EnableMotor(on);
  if (type == e_wheelJoint) static_cast<b2WheelJoint*>(j)->EnableMotor(on);
}

// --- Creators ----------------------------------------------------------------------------------

int32_t Physics_CreateDistanceJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, float x1, float y1,
                                    float x2, float y2, bool collide) {
  // The creators all wake the bodies, check the values, fill a definition and call Finish. Waking
  // comes first, so even a refused call wakes both bodies, and neither object may be null.
  WakeBoth(a, b);
  if (!Usable(x1, y1, x2, y2)) return -1;
  b2DistanceJointDef def;
  // Initialize takes the anchors in world units and sets the rest length to their distance:
  // anchors at (0, 0) and (3, 4) give 5. The frequency of 0 passed to Finish makes the joint rigid
  // at that length.
  def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x1, y1), b2Vec2(x2, y2));
  def.collideConnected = collide;
  return Finish(w, def, 0.0f, 0.0f, false);
}

int32_t Physics_CreateRopeJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2,
                                float y2, float maxLength, bool collide) {
  WakeBoth(a, b);
  if (!Usable(x1, y1, x2, y2) || !Usable(maxLength)) return -1;
  b2DistanceJointDef def;
  // The definition is filled by hand because Initialize would take the length from the present
  // distance of the anchors. World points must therefore be turned into each body's local space
  // here.
  def.bodyA = a->m_pBody;
  def.bodyB = b->m_pBody;
  def.localAnchorA = a->m_pBody->GetLocalPoint(b2Vec2(x1, y1));
  def.localAnchorB = b->m_pBody->GetLocalPoint(b2Vec2(x2, y2));
  def.length = maxLength;
  // With a minimum of 0 and no stiffness, nothing acts on the bodies until the distance reaches
  // the maximum.
  def.minLength = 0.0f;
  def.maxLength = maxLength;
  def.stiffness = 0.0f;
  def.damping = 0.0f;
  def.collideConnected = collide;
  return Finish(w, def, 0.0f, 0.0f, true);
}

int32_t Physics_CreateRevoluteJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                    float lower, float upper, bool limit, float maxMotorTorque, float motorSpeed,
                                    bool motor, bool collide) {
  WakeBoth(a, b);
  if (!Usable(x, y, lower, upper) || !Usable(maxMotorTorque, motorSpeed)) return -1;
  // The order is required even when the limit is off, since code 21 can switch the limit on later.
  // The angles are in radians here, unlike codes 19 and 20 of SetValue.
  if (!(lower <= upper)) {
    Physics_Refuse("def->lowerAngle <= def->upperAngle");
    return -1;
  }
  b2RevoluteJointDef def;
  // Initialize records the bodies' present relative angle as the reference, so the limits are
  // measured from the pose at creation.
  def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x, y));
  def.enableLimit = limit;
  def.lowerAngle = lower;
  def.upperAngle = upper;
  def.enableMotor = motor;
  def.motorSpeed = motorSpeed;
  def.maxMotorTorque = maxMotorTorque;
  def.collideConnected = collide;
  return Finish(w, def, 0.0f, 0.0f, false);
}

int32_t Physics_CreatePrismaticJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                     float axisX, float axisY, float lower, float upper, bool limit,
                                     float maxMotorForce, float motorSpeed, bool motor, bool collide) {
  WakeBoth(a, b);
  if (!Usable(x, y, axisX, axisY) || !Usable(lower, upper, maxMotorForce, motorSpeed)) return -1;
  // The limits are distances along the axis in world units, measured from the anchor's place at
  // creation, so 0 is the starting position.
  if (!(lower <= upper)) {
    Physics_Refuse("def->lowerTranslation <= def->upperTranslation");
    return -1;
  }
  b2PrismaticJointDef def;
  // The library normalises the axis, so only its direction matters: (2, 0) acts as (1, 0).
  def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x, y), b2Vec2(axisX, axisY));
  def.enableLimit = limit;
  def.lowerTranslation = lower;
  def.upperTranslation = upper;
  def.maxMotorForce = maxMotorForce;
  def.motorSpeed = motorSpeed;
  def.enableMotor = motor;
  def.collideConnected = collide;
  return Finish(w, def, 0.0f, 0.0f, false);
}

int32_t Physics_CreatePulleyJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, float gx1, float gy1,
                                  float gx2, float gy2, float lx1, float ly1, float lx2, float ly2, float ratio,
                                  bool collide) {
  WakeBoth(a, b);
  if (!Usable(gx1, gy1, gx2, gy2) || !Usable(lx1, ly1, lx2, ly2) || !Usable(ratio)) return -1;
  // The library asserts on a ratio that is not clearly positive. It keeps length A plus ratio
  // times length B constant: at a ratio of 2, with lengths 3 and 4, the sum is 11, and shortening
  // B by 1 lengthens A by 2.
  if (!(ratio > b2_epsilon)) {
    Physics_Refuse("ratio > b2_epsilon");
    return -1;
  }
  b2PulleyJointDef def;
  // The ground anchors are world points, but the body anchors arrive in local coordinates.
  // Initialize expects world points, so they are converted first.
  def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(gx1, gy1), b2Vec2(gx2, gy2),
                 a->m_pBody->GetWorldPoint(b2Vec2(lx1, ly1)), b->m_pBody->GetWorldPoint(b2Vec2(lx2, ly2)), ratio);
  def.collideConnected = collide;
  return Finish(w, def, 0.0f, 0.0f, false);
}

int32_t Physics_CreateWheelJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                 float axisX, float axisY, bool motor, float maxMotorTorque, float motorSpeed,
                                 float frequency, float dampingRatio, bool collide) {
  WakeBoth(a, b);
  if (!Usable(x, y, axisX, axisY) || !Usable(maxMotorTorque, motorSpeed)) return -1;
  // Checked separately because these two values do not go into the definition. Finish stores them
  // in the record and ApplySpring derives the wheel's stiffness from them.
  if (!SpringUsable(frequency, dampingRatio)) return -1;
  b2WheelJointDef def;
  def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x, y), b2Vec2(axisX, axisY));
  def.enableMotor = motor;
  def.maxMotorTorque = maxMotorTorque;
  def.motorSpeed = motorSpeed;
  def.collideConnected = collide;
  return Finish(w, def, frequency, dampingRatio, false);
}

int32_t Physics_CreateGearJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, int32_t joint1,
                                int32_t joint2, float ratio) {
  WakeBoth(a, b);
  const CPhysicsJoint* const j1 = CPhysicsJoint::Find(joint1);
  const CPhysicsJoint* const j2 = CPhysicsJoint::Find(joint2);
  // An unknown id gives -1 without a message, as does a joint of the wrong kind or from another
  // world below. The null test must precede the lambda, which reads the record.
  if (j1 == nullptr || j2 == nullptr) return -1;
  const auto coupled = [](const CPhysicsJoint* j) {
    return j->m_pJoint->GetType() == e_revoluteJoint || j->m_pJoint->GetType() == e_prismaticJoint;
  };
  // The library asserts on any other kind of joint in a gear.
  if (!coupled(j1) || !coupled(j2) || j1->m_pWorld != w || j2->m_pWorld != w) return -1;
  if (!Usable(ratio)) return -1;
  b2GearJointDef def;
  def.bodyA = a->m_pBody;
  def.bodyB = b->m_pBody;
  // The gear refers to the library joints themselves and not to the ids, so Delete has to remove
  // it before either of them.
  def.joint1 = j1->m_pJoint;
  def.joint2 = j2->m_pJoint;
  def.ratio = ratio;
  def.collideConnected = false;
  return Finish(w, def, 0.0f, 0.0f, false);
}

int32_t Physics_CreateWeldJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                float referenceAngle, float frequency, float dampingRatio, bool collide) {
  WakeBoth(a, b);
  if (!Usable(x, y, referenceAngle)) return -1;
  if (!SpringUsable(frequency, dampingRatio)) return -1;
  b2WeldJointDef def;
  def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x, y));
  // Must follow Initialize, which sets the reference to the bodies' present angle difference. The
  // sign is turned: an argument of 0.5 is stored as -0.5, and GetValue with code 8 returns -0.5.
  def.referenceAngle = -referenceAngle;
  def.collideConnected = collide;
  return Finish(w, def, frequency, dampingRatio, false);
}

int32_t Physics_CreateFrictionJoint(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                    float maxForce, float maxTorque, bool collide) {
  WakeBoth(a, b);
  if (!Usable(x, y, maxForce, maxTorque)) return -1;
  // Zero is accepted for either limit and means that the joint gives no resistance of that sort.
  if (maxForce < 0.0f || maxTorque < 0.0f) {
    Physics_Refuse("b2IsValid(force) && force >= 0.0f");
    return -1;
  }
  b2FrictionJointDef def;
  def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x, y));
  def.maxForce = maxForce;
  def.maxTorque = maxTorque;
  def.collideConnected = collide;
  return Finish(w, def, 0.0f, 0.0f, false);
}
