// The string builtins: numbers to text and back, and length, search, copy,
// insertion, deletion, replacement, repetition, filters, case and byte access
// on UTF-8 text. Positions and counts are 1-based characters, except in the
// byte builtins.
#pragma once

#include "Files/Code/Code_Function.h"

struct RValue;

// A new memory-manager text of the value's text form (the form of string()),
// owned by the caller.
char* String_FromValue(const RValue* value);

// The family's rows in the system's order (registered by Function_Math_Register).
// Adds the family's builtins to the builtin table.
void Function_String_Register();
