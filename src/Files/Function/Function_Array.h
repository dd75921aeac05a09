// The value-kind tests and the array builtins: dimensions of an array value,
// and element reads and writes through the value that refers to the array.
// Writes go into that array object itself (no copy on write), so every value
// sharing it sees them. Elements are addressed by the packed index
// row x 32000 + column.
#pragma once

#include "Files/Code/Code_Function.h"

// The family's rows in the system's order (registered by InitMathFunctions).
// Adds the family's builtins to the builtin table.
void Function_Array_Register();
