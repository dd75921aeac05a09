// The particle systems as the runner core calls them: start-up, the textures of
// the built-in shapes, the per-step update, clearing the effects at room start
// and the shutdown.
#pragma once

void Particle_Init();
void Particle_InitShapes();
void Particle_UpdateAll();
void Particle_Free();
void Effect_Clear();
