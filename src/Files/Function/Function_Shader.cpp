// Until the shader builtins are built there are none to register.
#include "Files/Function/Function_Shader.h"

void InitShaderFunctions() {}
