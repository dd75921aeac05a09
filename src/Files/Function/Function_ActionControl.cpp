// Until the movement, instance and control actions are built there are none to register.
#include "Files/Function/Function_Action.h"

void Action_RegisterControl() {}
