// An instance's physics object: its body, the offset between body origin and
// instance position, and the fixtures bound to the body by index.
#include <cmath>

#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Physics/Physics_Class.h"

namespace {

constexpr float kPi = 3.1415927f;

}  // namespace

// body must not be null: the previous position starts at the body's current one, read here.
CPhysicsObject::CPhysicsObject(CPhysicsWorld* world, b2Body* body, int32_t category, float offsetX, float offsetY)
    : m_pWorld(world),
      m_pBody(body),
      m_offsetX(offsetX),
      m_offsetY(offsetY),
      m_previousX(body->GetPosition().x),
      m_previousY(body->GetPosition().y),
      m_category(category) {}

// Clears the index map and leaves the body alone; Destroy must already have removed that from the
// world.
CPhysicsObject::~CPhysicsObject() { m_Fixtures.Clear(0); }

// The walk over the body's own list confirms that the fixture belongs to it. A fixture that is not
// found still uses up an index, and FixtureAt then gives null for it. Removed indices are not
// handed out again, since the counter just grows.
int32_t CPhysicsObject::AddFixture(b2Fixture* fixture) {
  const int32_t index = m_nextFixture++;
  for (b2Fixture* f = m_pBody->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    if (f == fixture) {
      m_Fixtures.Add(index, fixture);
      break;
    }
  }
  return index;
}

b2Fixture* CPhysicsObject::FixtureAt(int32_t index) const { return m_Fixtures.Find(index); }

// Returns 1 on removal, and 0 for an unknown index or while the world is locked, when Box2D allows
// no fixture to be destroyed.
int CPhysicsObject::RemoveFixture(int32_t index) {
  b2Fixture* const f = FixtureAt(index);
  if (f == nullptr || m_pWorld->Locked()) return 0;
  // The contact stack must drop the fixture before DestroyFixture frees it, or it would be left
  // with a dangling pointer.
  ContactStack_ForgetFixture(&m_pWorld->m_Contacts, f);
  m_pBody->DestroyFixture(f);
  m_Fixtures.Remove(index);
  return 1;
}

void CPhysicsObject::SetFixtureDensity(int32_t index, float value) {
  b2Fixture* const f = FixtureAt(index);
  if (f == nullptr) return;
  if (!std::isfinite(value) || value < 0.0f) {
    Physics_Refuse("b2IsValid(density) && density >= 0.0f");
    return;
  }
  // Box2D does not update the body's mass when a density changes, hence the reset. The reset works
  // the mass out from the fixtures again, so it also discards values given earlier through
  // SetMassData.
  f->SetDensity(value);
  m_pBody->ResetMassData();
}

void CPhysicsObject::SetFixtureFriction(int32_t index, float value) {
  if (b2Fixture* const f = FixtureAt(index)) f->SetFriction(value);
}

void CPhysicsObject::SetFixtureRestitution(int32_t index, float value) {
  if (b2Fixture* const f = FixtureAt(index)) f->SetRestitution(value);
}

float CPhysicsObject::GetFixtureDensity(int32_t index) const {
  const b2Fixture* const f = FixtureAt(index);
  return f != nullptr ? f->GetDensity() : 0.0f;
}

float CPhysicsObject::GetFixtureFriction(int32_t index) const {
  const b2Fixture* const f = FixtureAt(index);
  return f != nullptr ? f->GetFriction() : 0.0f;
}

float CPhysicsObject::GetFixtureRestitution(int32_t index) const {
  const b2Fixture* const f = FixtureAt(index);
  return f != nullptr ? f->GetRestitution() : 0.0f;
}

void CPhysicsObject::Wake() { m_pBody->SetAwake(true); }

void CPhysicsObject::SetPosition(float x, float y) {
  if (!Physics_Finite(x, y)) {
    Physics_Refuse("position.IsValid()");
    return;
  }
  if (m_pWorld->Locked()) return;
  m_pBody->SetTransform(b2Vec2(x, y), m_pBody->GetAngle());
  Wake();
}

void CPhysicsObject::SetRotation(float degrees) {
  const float angle = degrees * kPi / 180.0f;
  // Checking after the conversion also refuses an angle whose product with kPi overflows.
  if (!Physics_Finite(angle)) {
    Physics_Refuse("b2IsValid(angle)");
    return;
  }
  if (m_pWorld->Locked()) return;
  m_pBody->SetTransform(m_pBody->GetPosition(), angle);
  Wake();
}

// Box2D ignores a velocity set on a static body, so a static body given a non-zero one is first
// made kinematic. It stays kinematic when the velocity later returns to zero. The type cannot
// change while the world is locked, so the call is then dropped.
void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
  if (!Physics_Finite(vx, vy)) {
    Physics_Refuse("v.IsValid()");
    return;
  }
  const bool moving = vx != 0.0f || vy != 0.0f;
  if (moving && m_pBody->GetType() == b2_staticBody) {
    if (m_pWorld->Locked()) return;
    m_pBody->SetType(b2_kinematicBody);
  }
  if (m_pBody->GetType() != b2_staticBody) {
    if (moving) Wake();
    m_pBody->SetLinearVelocity(b2Vec2(vx, vy));
  }
  Wake();
}

void CPhysicsObject::SetAngularVelocity(float degrees) {
  const float w = degrees * kPi / 180.0f;
  if (!Physics_Finite(w)) {
    Physics_Refuse("b2IsValid(w)");
    return;
  }
  // Unlike the linear case, a static body is not converted here; the spin is dropped.
  if (m_pBody->GetType() != b2_staticBody) {
    if (w != 0.0f) Wake();
    m_pBody->SetAngularVelocity(w);
  }
  Wake();
}

// The point and force are in world coordinates. Bodies that are not dynamic and non-finite values
// are passed over without a Physics_Refuse call. A force acts over the next step, while
// ApplyImpulse changes the velocity at once.
void CPhysicsObject::ApplyForce(float x, float y, float fx, float fy) {
  if (m_pBody->GetType() != b2_dynamicBody || !Physics_Finite(x, y, fx, fy)) return;
  m_pBody->ApplyForce(b2Vec2(fx, fy), b2Vec2(x, y), true);
}

void CPhysicsObject::ApplyImpulse(float x, float y, float ix, float iy) {
  if (m_pBody->GetType() != b2_dynamicBody || !Physics_Finite(x, y, ix, iy)) return;
  m_pBody->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(x, y), true);
}

// The point takes the whole transform, the force just the rotation, since a direction has no
// position. With the body at (10, 5) turned by 90 degrees, local point (1, 0) becomes (10, 6) and
// force (1, 0) becomes (0, 1).
void CPhysicsObject::ApplyLocalForce(float lx, float ly, float fx, float fy) {
  const b2Transform& xf = m_pBody->GetTransform();
  const b2Vec2 p = b2Mul(xf, b2Vec2(lx, ly));
  const b2Vec2 f = b2Mul(xf.q, b2Vec2(fx, fy));
  ApplyForce(p.x, p.y, f.x, f.y);
}

void CPhysicsObject::ApplyLocalImpulse(float lx, float ly, float ix, float iy) {
  const b2Transform& xf = m_pBody->GetTransform();
  const b2Vec2 p = b2Mul(xf, b2Vec2(lx, ly));
  const b2Vec2 i = b2Mul(xf.q, b2Vec2(ix, iy));
  ApplyImpulse(p.x, p.y, i.x, i.y);
}

void CPhysicsObject::ApplyTorque(float torque) {
  if (m_pBody->GetType() != b2_dynamicBody || !Physics_Finite(torque)) return;
  m_pBody->ApplyTorque(torque, true);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse) {
  if (m_pBody->GetType() != b2_dynamicBody || !Physics_Finite(impulse)) return;
  m_pBody->ApplyAngularImpulse(impulse, true);
}

void CPhysicsObject::SetMassData(float mass, float cx, float cy, float inertia) {
  if (!Physics_Finite(mass, cx, cy, inertia)) {
    Physics_Refuse("b2IsValid(massData)");
    return;
  }
  if (m_pBody->GetType() != b2_dynamicBody || m_pWorld->Locked()) return;
  // The library keeps the inertia about the centre, which must stay positive.
  const float m = mass > 0.0f ? mass : 1.0f;
  // inertia is given about the body origin, and Box2D subtracts mass times the squared centre
  // distance. Mass 2 with centre (3, 0) takes away 18, so an inertia of 18 is refused and 20
  // leaves 2. A mass of zero or less counts as 1, as in the library.
  if (inertia > 0.0f && !m_pBody->IsFixedRotation() && !(inertia - m * (cx * cx + cy * cy) > 0.0f)) {
    Physics_Refuse("m_I > 0.0f");
    return;
  }
  b2MassData data;
  data.mass = mass;
  data.center.Set(cx, cy);
  data.I = inertia;
  m_pBody->SetMassData(&data);
}

// k turns metres into drawing units. A joint is in the lists of both its bodies, so it is drawn
// once for each body whose object is drawn.
void CPhysicsObject::DrawDebug(float k) const {
  const b2Transform& xf = m_pBody->GetTransform();
  for (const b2Fixture* f = m_pBody->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    const b2Shape* const shape = f->GetShape();
    if (shape->GetType() == b2Shape::e_circle) {
      const b2Vec2 c = xf.p;
      const float r = shape->m_radius;
      GR_Draw_Ellipse(1, (c.x - r) * k, (c.y - r) * k, (c.x + r) * k, (c.y + r) * k);
    } else if (shape->GetType() == b2Shape::e_polygon) {
      const auto* const poly = static_cast<const b2PolygonShape*>(shape);
      for (int32_t i = 0; i < poly->m_count; ++i) {
        const b2Vec2 a = b2Mul(xf, poly->m_vertices[i]);
        // The modulo joins the last vertex back to the first to close the outline.
        const b2Vec2 b = b2Mul(xf, poly->m_vertices[(i + 1) % poly->m_count]);
        GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
      }
    }
  }
  for (const b2JointEdge* e = m_pBody->GetJointList(); e != nullptr; e = e->next) {
    b2Joint* const j = e->joint;
    const b2Vec2 a = j->GetAnchorA();
    const b2Vec2 b = j->GetAnchorB();
    switch (j->GetType()) {
      case e_revoluteJoint:
        // The offsets are added after scaling, so the cross stays four units wide whatever k is.
        GR_Draw_Line(a.x * k - 2.0f, a.y * k - 2.0f, a.x * k + 2.0f, a.y * k + 2.0f);
        GR_Draw_Line(a.x * k + 2.0f, a.y * k - 2.0f, a.x * k - 2.0f, a.y * k + 2.0f);
        break;
      case e_prismaticJoint:
        GR_Draw_Line(a.x * k, a.y * k, xf.p.x * k, xf.p.y * k);
        break;
      case e_distanceJoint: {
        // A rope is a distance joint in the library; ropes are not drawn.
        const CPhysicsJoint* const record = CPhysicsJoint::FindByJoint(j);
        if (record != nullptr && record->m_rope) break;
        GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
        break;
      }
      case e_pulleyJoint: {
        const auto* const pulley = static_cast<const b2PulleyJoint*>(j);
        // Each body draws the rope from its own anchor to its own ground anchor; the bar between
        // the ground anchors is drawn from either side.
        const bool isA = j->GetBodyA() == m_pBody;
        const b2Vec2 mine = isA ? a : b;
        const b2Vec2 ground = isA ? pulley->GetGroundAnchorA() : pulley->GetGroundAnchorB();
        GR_Draw_Line(mine.x * k, mine.y * k, ground.x * k, ground.y * k);
        const b2Vec2 ga = pulley->GetGroundAnchorA(), gb = pulley->GetGroundAnchorB();
        GR_Draw_Line(ga.x * k, ga.y * k, gb.x * k, gb.y * k);
        break;
      }
      default:
        break;
    }
  }
}

// The body is skipped when the library world is already gone. After this m_pBody is null, so a
// repeated call is harmless, but the methods that use the body must not be called any more.
void CPhysicsObject::Destroy() {
  if (m_pWorld != nullptr && m_pWorld->m_pWorld != nullptr && m_pBody != nullptr) {
    m_pWorld->DestroyBody(m_pBody);
    m_pBody = nullptr;
  }
  m_Fixtures.Clear(0);
}
