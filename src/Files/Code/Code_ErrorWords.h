// Plain words for the line after an error's own text: which operator met
// which kinds of value ("cannot add a string and a number"), how many
// arguments a builtin takes ("draw_text takes 3 arguments, got 2"), and the
// line and column of a place in code text. The virtual machine and the tree
// interpreter word their errors through the same helpers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_RValue.h"

enum class Arith;

// "cannot add a string and a number": the operator's symbol ("+", "div",
// "<"...) and the kinds met, each with its article ("a string", "an array").
void Code_KindsWords(const char* symbol, const char* left, const char* right, char* out, size_t size);
// The kind of a value with its article: "a number", "a string", "an array",
// "an undefined value", "a pointer"...
const char* Code_ValueKindWord(const RValue* value);
// The symbol of an operator token of code text ("+", "div", "&&", "<=",
// "+="...); "?" for a token that is no operator.
const char* Code_TokenSymbol(int32_t op);
// The words for an operation of the virtual machine on operands of the item
// types left and right (after their values were read: a value of a variable
// counts as the type it holds). False when the pair is one the operation
// takes, so that the failure was of another kind (a text too long, ...).
bool Code_ArithKindsWords(Arith op, uint8_t left, uint8_t right, char* out, size_t size);
// The same for a comparison of the virtual machine.
void Code_CompareKindsWords(uint8_t left, uint8_t right, char* out, size_t size);

// "draw_text takes 3 arguments, got 2" for a call of the callable id with
// got arguments; a builtin that several counts name lists them all ("takes 1
// or 3 arguments"). name stands for a callable the builtin table does not
// hold (an extension function).
void Code_ArgCountWords(int32_t id, const char* name, int32_t got, char* out, size_t size);

// The line (from 1) and column (characters from 0, a '\r' not counted) of the byte position in
// text, and where its line starts. A position past the end counts as the end.
void Code_TextLineColumn(const char* text, int32_t position, int32_t* line, int32_t* column, int32_t* lineStart);
