// The particle and effect builtins (part_*, effect_*).
#pragma once

// Registers the particle and effect builtins.
void Function_Particle_Register();
