// The variable-access builtins: a global variable or a variable of the
// calling instance reached by a name known only at run time, read, written,
// tested, or read and written one element at a time.
#pragma once

#include "Files/Code/Code_Function.h"

// The family's rows in the system's order (registered by Function_Misc_Register).
// Adds the family's builtins to the builtin table.
void Function_Variable_Register();
