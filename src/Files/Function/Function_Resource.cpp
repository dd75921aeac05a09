// Until the resource builtins are built there are none to register.
#include "Files/Function/Function_Resource.h"

void Function_Resource_Register() {}
