// An instance's physics body from its object's physics settings: a fixture
// definition made for the moment, bound in the room's world, then deleted;
// and what the instances call when one is freed or changes its object.
#include <cmath>
#include <cstdio>

#include "Files/Base/RunState.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics_Class.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sprite/Sprite_Main.h"

// Leaves quietly, with no body, when the object is gone or uses no physics, when the instance's
// sprite does not exist, or when the room has no world.
void CInstance::CreatePhysicsBody(CRoom* room) {
  const CObject* const obj = Object_FindById(m_objectIndex);
  if (obj == nullptr || !obj->m_usesPhysics || Sprite_Exists(m_spriteIndex) == 0) return;
  if (room == nullptr || room->m_pPhysicsWorld == nullptr) return;
  CPhysicsWorld* const world = room->m_pPhysicsWorld;
  const float k = world->m_scale;
  const char* const name = obj->GetName() != nullptr ? obj->GetName() : "<undefined>";
  char text[1024];

  CPhysicsFixture* const fixture = CPhysicsFixture::Create();
  float ox = 0.0f, oy = 0.0f;
  if (obj->m_shape == 0) {
    // A circle needs two points: point 0 holds the centre offset and the x of point 1 the radius.
    if (obj->m_shapePointCount < 2) {
      std::snprintf(text, sizeof text, "Corrupt shape data for %s\n", name);
      Code_ShowError(text, false);
      CPhysicsFixture::Delete(fixture->m_id);
      return;
    }
    float scale = m_imageXScale;
    // A circle has one radius, so it takes one scale. Scales of 2 and 3 differ by 1, so the error
    // is shown and the body is built at scale 1.
    if (std::fabs(m_imageXScale - m_imageYScale) >= 0.0001f) {
      std::snprintf(text, sizeof text,
                    "Image scale for physics object using circle collision should not vary across axes: %s\n", name);
      Code_ShowError(text, false);
      scale = 1.0f;
    }
    // With k 0.1, a radius of 16 and a scale of 2 this gives 3.2. The offsets below are not
    // multiplied by k.
    fixture->SetCircle(k * obj->m_pShapePoints[1].x * scale);
    ox = -scale * obj->m_pShapePoints[0].x;
    oy = -scale * obj->m_pShapePoints[0].y;
  } else {
    // Mirroring reverses the points so that the winding stays clockwise.
    fixture->SetPolygon();
    const int32_t n = obj->m_shapePointCount;
    // Scales of -1 and 1 multiply to -1, so four points are taken as 3, 2, 1, 0. Two negative
    // scales only turn the shape, so the order stays.
    const bool forward = m_imageXScale * m_imageYScale >= 0.0f;
    for (int32_t i = 0; i < n && fixture->m_pointCount < kPhysicsPolygonPoints; ++i) {
      const ObjectShapePoint& p = obj->m_pShapePoints[forward ? i : n - 1 - i];
      fixture->AddPoint(p.x * k * m_imageXScale, p.y * k * m_imageYScale);
    }
  }
  fixture->m_linearDamping = obj->m_linearDamping;
  fixture->m_angularDamping = obj->m_angularDamping;
  fixture->m_def.isSensor = obj->m_sensor;
  fixture->m_def.filter.groupIndex = int16_t(obj->m_collisionGroup);
  fixture->m_def.density = obj->m_density;
  fixture->m_def.restitution = obj->m_restitution;
  fixture->m_def.friction = obj->m_friction;
  fixture->m_awake = obj->m_awake;
  fixture->m_kinematic = obj->m_kinematic;
  // The settings above must be in the fixture by now, since it is deleted right after binding.
  world->BindFixture(fixture, this, ox, oy);
  CPhysicsFixture::Delete(fixture->m_id);
}

// The old body goes first. The object is looked up afresh, so after an object change the new one
// decides whether there is a body.
void CInstance::RebuildPhysicsBody(CRoom* room) {
  if (m_pPhysicsBody != nullptr) Physics_DestroyInstanceBody(this);
  const CObject* const obj = Object_FindById(m_objectIndex);
  if (obj != nullptr && obj->m_usesPhysics) CreatePhysicsBody(room);
}

namespace {
// Given as the library loads, before any instance exists.
[[maybe_unused]] const bool kBodyHooksSet =
    (Instance_SetBodyHooks(Physics_DestroyInstanceBody,
                           [](CInstance* inst) { inst->RebuildPhysicsBody(g_RunState.pRoom); }),
     true);
}  // namespace
