// The external-call builtins: define a function of a native library in the
// game's installed folder, call it with game values, and release the library.
// A thin layer over the external-call layer (Files/Extension/Extension_DLL.h).
#pragma once

#include "Files/Code/Code_Function.h"

// The family's rows in the system's order (registered by Function_Misc_Register
// unless the game file's header asks for the sandbox).
// Adds the family's builtins to the builtin table.
void Function_External_Register();
