// The random-number builtins: reals and integers over ranges, a random choice
// among values, and the seed. All draw from the one generator of the runner,
// so a game that sets a seed replays the same sequence.
#pragma once

#include "Files/Code/Code_Function.h"

struct RValue;
class CInstance;

// The family's rows in the system's order (registered by Function_Math_Register).
// Adds the family's builtins to the builtin table.
void Function_Random_Register();
