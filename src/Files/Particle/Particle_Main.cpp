// Until the particle area is built: there are no systems, types or effects.
#include "Files/Particle/Particle_Main.h"

void Particle_Init() {}
void Particle_InitShapes() {}
void Particle_UpdateAll() {}
void Particle_Free() {}
void Effect_Clear() {}
float ParticleSystem_MaxDepth() { return kParticleDepthNone; }
float ParticleSystem_DepthBelow(float) { return kParticleDepthNone; }
void ParticleSystem_DrawDepth(float) {}
