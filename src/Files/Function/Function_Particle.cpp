// Until the particle builtins are built there are none to register.
#include "Files/Function/Function_Particle.h"

void Function_Particle_Register() {}
