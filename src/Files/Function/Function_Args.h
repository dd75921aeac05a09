// The conversions that the instance, motion, collision and room builtins apply
// to their arguments: truncation, rounding halves to even, flags and
// single-precision coordinates.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Fold.h"

// Truncated toward zero.
inline int32_t Function_ArgTrunc(const RValue* arg, int index) { return Code_GetArgInt(arg, index); }
// Rounded to the nearest integer, halves to even.
inline int32_t Function_ArgRound(const RValue* arg, int index) {
  return Code_RoundToInt(Code_GetArgReal(arg, index));
}
// A flag counts as set at 0.5 and above, compared in single precision.
inline bool Function_ArgFlag(const RValue* arg, int index) { return float(Code_GetArgReal(arg, index)) >= 0.5f; }
// A coordinate or distance, in single precision.
inline float Function_ArgFloat(const RValue* arg, int index) { return float(Code_GetArgReal(arg, index)); }
