// The particle builtins (part_*, effect_*).
#pragma once

void Function_Particle_Register();
