/*
 * Thin entry points that check for a missing world or body where one is allowed, then hand the
 * work to the physics classes.
 */
#include "Files/Physics/Physics_Main.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Physics/Physics_Class.h"

void Physics_Init() {}

bool Physics_StepRoomWorld(CPhysicsWorld* world, InstanceList* active, int32_t speed, bool anyPath) {
  if (world == nullptr) return false;
  world->Step(speed, anyPath, active);
  return true;
}

CPhysicsWorld* Physics_CreateWorld(int32_t updateSpeed, float scale, float gravityX, float gravityY) {
  CPhysicsWorld* const world = CPhysicsWorld::Create(updateSpeed, scale);
  world->SetGravity(gravityX, gravityY);
  return world;
}

CPhysicsWorld* Physics_CopyWorld(const CPhysicsWorld* world) {
  return world != nullptr ? CPhysicsWorld::CopyFrom(world) : nullptr;
}

void Physics_DestroyWorld(CPhysicsWorld* world, CRoom* room) { CPhysicsWorld::Destroy(world, room); }

// Destroy has to come before delete, because the destructor leaves the Box2D body in its world.
// Clearing the pointer makes a second call do nothing.
void Physics_DestroyInstanceBody(CInstance* inst) {
  CPhysicsObject* const obj = inst->m_pPhysicsBody;
  if (obj == nullptr) return;
  obj->Destroy();
  delete obj;
  inst->m_pPhysicsBody = nullptr;
}

void Physics_Free() {
  CPhysicsFixture::DeleteAll();
  CPhysicsJoint::DeleteAll();
}
