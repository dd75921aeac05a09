// Until the particle and effect actions are built there are none to register.
#include "Files/Function/Function_Action.h"

void Action_RegisterParticles() {}
