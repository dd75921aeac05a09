// Until the 3D builtins are built there are none to register.
#include "Files/Function/Function_D3D.h"

void Function_D3D_Register() {}
