// The particle systems as the runner core calls them: start-up, the textures of
// the built-in shapes, the per-step update, clearing the effects at room start,
// the systems drawn with the room and the shutdown.
#pragma once

void Particle_Init();
void Particle_InitShapes();
void Particle_UpdateAll();
void Particle_Free();
void Effect_Clear();

// The systems drawn with the room, between the instances by depth: the
// greatest depth of an automatically drawn system, the greatest one below a
// depth, and drawing the systems at a depth. Depths at or below
// kParticleDepthNone count as "no particle system".
constexpr float kParticleDepthNone = -1e9f;
float ParticleSystem_MaxDepth();
float ParticleSystem_DepthBelow(float depth);
void ParticleSystem_DrawDepth(float depth);
