// Until the interaction builtins are built there are none to register.
#include "Files/Function/Function_Interaction.h"

void InitInteractionFunctions() {}
