// The physics area as the rest of the runner calls it: the start-up hook, the
// builtins' registrar, a room's world (made, copied, freed, stepped) and the
// bodies of instances.
#pragma once

#include <cstdint>

class CRoom;
class CInstance;
class CPhysicsWorld;
struct InstanceList;

// Run at start-up before any game code (kept for the start-up order; Box2D
// 2.4 offers no assertion hook, so values are checked before it sees them).
void Physics_Init();
// Registers the physics builtins (Function_Physics.cpp).
void Function_Physics_Register();
// Steps a room's physics world (null when the room has none) over the room's
// active instances with the room speed; false without a world (the ordinary
// motion then runs).
bool Physics_StepRoomWorld(CPhysicsWorld* world, InstanceList* active, int32_t speed, bool anyPath);

// A room's world: made with the room's speed as update speed, its scale and
// gravity; a copy for a room copied for play; freed with its room.
CPhysicsWorld* Physics_CreateWorld(int32_t updateSpeed, float scale, float gravityX, float gravityY);
CPhysicsWorld* Physics_CopyWorld(const CPhysicsWorld* world);
void Physics_DestroyWorld(CPhysicsWorld* world, CRoom* room);

// Destroys an instance's body (with its joints) and frees its physics object.
void Physics_DestroyInstanceBody(CInstance* inst);
// Frees the fixture definitions and joint records at shutdown.
void Physics_Free();
