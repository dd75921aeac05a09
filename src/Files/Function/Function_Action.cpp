// Until the action builtins are built there are none to register.
#include "Files/Function/Function_Action.h"

void InitActionFunctions() {}
