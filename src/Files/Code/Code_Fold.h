// Operators of compiled code text and constant folding. Code_Operator_Binary
// and Code_Operator_Unary carry out the operators on reals and strings for both
// the tree interpreter and folding. Folding (phase 4 of compiling) evaluates
// operators on constant operands, marks variables declared with "var" as local
// and turns variables with a constant target into the faster node kind 8.
#pragma once

#include <cstdint>

#include "Files/Code/Code_RValue.h"

class CCode;
struct ParseNode;

// 1 with the result in *left; 0 after reporting an error at the position. The
// right operand is read only.
int Code_Operator_Binary(CCode* code, int32_t position, int32_t op, RValue* left, const RValue* right);
// 1 with the result in *value; 0 after reporting an error.
int Code_Operator_Unary(CCode* code, int32_t position, int32_t op, RValue* value);
// Clears the code-error flag and the local names, then folds the tree. 1 on
// success, 0 when an error was reported.
int Code_Phase4_Fold(CCode* code, ParseNode* root);

// The real truncated toward zero as a 32-bit integer (saturated at the ends of
// the range; NaN gives 0). Inside the range the plain conversion truncates
// alike; the ends and NaN go out of line.
int32_t Code_TruncToIntFar(double value);
inline int32_t Code_TruncToInt(double value) {
  return value > -2147483649.0 && value < 2147483648.0 ? int32_t(value) : Code_TruncToIntFar(value);
}
// The real rounded to the nearest integer, halves to the even neighbour, as a
// 32-bit integer (saturated at the ends of the range; NaN gives 0).
int32_t Code_RoundToInt(double value);
