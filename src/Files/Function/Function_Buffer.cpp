// Until the buffer builtins are built there are none to register.
#include "Files/Function/Function_Buffer.h"

void InitBufferFunctions() {}
