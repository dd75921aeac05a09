// The parser: phase 3 of compiling code text. A recursive-descent parser turns
// the resolved token list into a parse tree, either a program (a statement
// list) or one expression. Constant folding rewrites the tree; the tree
// interpreter runs it; the bytecode generator translates it.
#pragma once

#include <cstdint>

#include "Files/Code/Code_RValue.h"

class CCode;
struct ResolvedList;

// Node kinds. Statement kinds share their numbers with the token kinds.
enum : int32_t {
  eNODE_EMPTY_PROGRAM = -2,
  eNODE_NOP = -1,
  eNODE_CONSTANT = 5,
  eNODE_FUNCTION = 6,
  eNODE_VARIABLE = 7,
  eNODE_VARIABLE_CONST_TARGET = 8,  // made by folding: no index, target a real constant
  eNODE_IF = 13,
  eNODE_WHILE = 16,
  eNODE_DO = 17,
  eNODE_FOR = 18,
  eNODE_REPEAT = 20,
  eNODE_EXIT = 21,
  eNODE_BREAK = 22,
  eNODE_CONTINUE = 23,
  eNODE_WITH = 24,
  eNODE_RETURN = 25,
  eNODE_SWITCH = 26,
  eNODE_CASE = 27,
  eNODE_DEFAULT = 28,
  eNODE_VAR = 29,
  eNODE_GLOBALVAR = 30,
  eNODE_CONSTANT_CASE = 31,  // made by folding: a case whose label is a constant
  eNODE_ASSIGN = 101,
  eNODE_BLOCK = 1000,
  eNODE_UNARY = 1010,
  eNODE_BINARY = 1011,
};

// The target of a variable written without one ("x" rather than "self.x").
constexpr int32_t kNodeTargetNone = -6;

// Code text nests statements and expressions at most this deep; deeper text is
// refused with "Code is nested too deeply." rather than running out of stack
// in the recursive walks over the tree.
constexpr int32_t kParseMaxDepth = 512;

struct ParseNode {
  int32_t kind;
  int32_t id;           // callable id, variable id, or operator
  int32_t target;       // kind 8: the target instance
  RValue value;         // constant nodes
  int32_t childCount;
  ParseNode* pChildren; // childCount nodes by value: one memory-manager block, owned
  int32_t position;     // position in the code text of the node's first token
};

// Clear the code-error flag, then parse. 1 on success, 0 after reporting the
// first error. root must have been set up with ParseNode_Init.
int Code_Phase3_ParseProgram(CCode* code, const ResolvedList* list, ParseNode* root);
// An empty text gives the constant 0; tokens after the first complete
// expression are ignored. rest, when given, receives the text position of
// the first token after the expression, or -1 when none follows.
int Code_Phase3_ParseExpression(CCode* code, const ResolvedList* list, ParseNode* root, int32_t* rest = nullptr);

// Kind -1, no children, no value, the position.
void ParseNode_Init(ParseNode* node, int32_t position);
// Releases the node's values and children arrays, the whole tree below it;
// with freeNode the node itself (a memory-manager block) as well.
void ParseNode_Free(ParseNode* node, bool freeNode);
// A deep copy of source into dest (dest's old contents are not released).
void ParseNode_Copy(ParseNode* dest, const ParseNode* source);
// Gives the node count children (initialised, position of the node); the old
// children must have been released.
void ParseNode_SetChildren(ParseNode* node, int32_t count);
