// Until the physics area is built: no handler to install and no builtins.
#include "Files/Physics/Physics_Main.h"

#include "Files/Runner/Runner_Seams.h"

TESS_SEAM void Physics_Init() {}
TESS_SEAM void InitPhysicsFunctions() {}
