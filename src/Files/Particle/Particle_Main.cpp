// Until the particle area is built: there are no systems, types or effects.
#include "Files/Particle/Particle_Main.h"

#include "Files/Runner/Runner_Seams.h"

TESS_SEAM void Particle_Init() {}
TESS_SEAM void Particle_InitShapes() {}
TESS_SEAM void Particle_UpdateAll() {}
TESS_SEAM void Particle_Free() {}
TESS_SEAM void Effect_Clear() {}
