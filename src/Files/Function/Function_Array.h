// The value-kind tests and the array builtins: dimensions of an array value,
// and element reads and writes through the value that refers to the array.
// Writes go into that array object itself (no copy on write), so every value
// sharing it sees them. Elements are addressed by the packed index
// row x 32000 + column.
#pragma once

#include "Files/Code/Code_Function.h"

// The family's rows in the system's order (registered by Function_Math_Register).
// Adds the family's builtins to the builtin table.
void Function_Array_Register();

// A one-row array of count reals (at most 16 here), as the result of a
// builtin.
void Function_ReturnRealArray(RValue& result, int count, ...);
// The same from an array of any length.
void Function_ReturnRealArrayOf(RValue& result, const double* values, int count);
