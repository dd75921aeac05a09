// The random-number builtins: reals and integers over ranges, a random choice
// among values, and the seed. All draw from the one generator of the runner,
// so a game that sets a seed replays the same sequence.
#pragma once

#include "Files/Code/Code_Function.h"

struct RValue;
class CInstance;

// choose (values...): a copy of one argument at random; 0 without arguments.
void F_Choose(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);

// The family's rows in the system's order (registered by InitMathFunctions).
// Adds the family's builtins to the builtin table.
void Function_Random_Register();
