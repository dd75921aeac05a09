// Until the push builtins are built there are none to register.
#include "Files/Function/Function_Push.h"

void InitPushFunctions() {}
