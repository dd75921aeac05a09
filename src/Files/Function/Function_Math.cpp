// Until the maths builtins are built there are none to register.
#include "Files/Function/Function_Math.h"

void InitMathFunctions() {}
