// The maths, string and type-test builtins.
#pragma once

void InitMathFunctions();
