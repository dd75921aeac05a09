// The particle and effect builtins (part_*, effect_*).
#pragma once

struct EffectRoom;

// Registers the particle and effect builtins.
void Function_Particle_Register();

// What an effect needs now: the current room's speed and size (30, 640 x 480
// without a room) with the frame rate measured over the last second.
EffectRoom Function_Particle_EffectRoom();
