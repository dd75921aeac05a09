// Name resolution: phase 2 of compiling code text. Every token of the lexer's
// list becomes a ResolvedToken: numbers and strings become constants, and an
// identifier becomes a function call, a constant (a resource name or a builtin
// constant) or a variable.
//
// This file also owns the variable-name table: every user variable name gets a
// fixed id from 100000 in the order in which names are first seen, for the
// whole game (the game data loader enters the VARI names first). Builtin
// variables have ids below 100000: their index in the builtin-variable table.
#pragma once

#include <cstdint>

#include "Files/Code/Code_RValue.h"

class CCode;
struct TokenList;

constexpr int32_t kUserVariableBase = 100000;

struct ResolvedToken {
  int32_t kind;      // -1 error, 5 constant, 6 function call, 7 variable, else the lexer's kind
  int32_t id;        // the callable id of a call, the variable id of a variable
  RValue value;      // the value of a constant (owned)
  int32_t position;  // copied from the token
};

// Exactly as many entries as the token list.
struct ResolvedList {
  int32_t count;
  ResolvedToken* pTokens;  // memory-manager block
};

// Clears the code-error flag, then resolves every token. 0 after reporting
// "Unknown function or script: " with the name.
int Code_Phase2_Resolve(CCode* code, const TokenList* tokens, ResolvedList* resolved);
// Releases every token's value and the array; the list is left empty.
void ResolvedList_Free(ResolvedList* list);

// The real value of a number token's text ("12.5", "$ff").
double Code_NumberValue(const char* text);

// 100000 + the name's index, the name added at the end when new.
int32_t Code_Variable_FindOrAdd(const char* name);
// 100000 + the index, or -1 when the name is not in the table.
int32_t Code_Variable_FindExisting(const char* name);
// The builtin variable's index when there is one by that name, else
// Code_Variable_FindOrAdd.
int32_t Code_Variable_Find(const char* name);
// Below 100000 the builtin variable's name; else the table's name, or
// "<unknown variable>" for an id outside the table.
const char* Code_Variable_GetName(int32_t id);
// Number of user variable names in the table.
int32_t Code_Variable_Count();
// Frees the table (teardown); ids start again from 100000.
void Code_Variable_Free();
