// The physics builtins (physics_*): thin adapters from game code to the
// physics area. Their registrar is Function_Physics_Register (Physics_Main.h).
#pragma once

#include "Files/Physics/Physics_Main.h"
