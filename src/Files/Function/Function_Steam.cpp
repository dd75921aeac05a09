// Until the overlay builtins are built there are none to register.
#include "Files/Function/Function_Steam.h"

void InitSteamFunctions() {}
