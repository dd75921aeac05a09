// Until the physics area is built: no handler to install, no builtins and no
// room has a physics world.
#include "Files/Physics/Physics_Main.h"

void Physics_Init() {}
void InitPhysicsFunctions() {}
bool Physics_StepRoomWorld(CRoom*, int32_t, bool) { return false; }
