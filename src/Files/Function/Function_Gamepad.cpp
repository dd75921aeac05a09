// Until the gamepad builtins are built none is registered; the pool of pads
// is still created, since the input layer reads it.
#include "Files/Function/Function_Gamepad.h"

#include "Files/IO/Input/Gamepad_Class.h"

void InitGamepadFunctions() { Gamepad_Init(); }
