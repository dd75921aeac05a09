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
