// Until those builtins are built there are none to register.
#include "Files/Function/Function_Win8.h"

void InitWin8Functions() {}
