// The physics library as the runner core calls it: its assertion handler and
// its builtins at start-up, and the room's physics world in the game step.
#pragma once

#include <cstdint>

class CRoom;

// Installs the handler that reports a failed physics assertion as a run-time
// error.
void Physics_Init();
void InitPhysicsFunctions();
// Steps the room's physics world with the room speed; false when the room has
// none (the ordinary motion then runs).
bool Physics_StepRoomWorld(CRoom* room, int32_t speed, bool anyPath);
