// The lexer: phase 1 of compiling code text. The text of a code object becomes
// a list of tokens, each with its kind, its characters and its position in the
// text. The token kinds are also the operator codes of the parse tree, of
// constant folding and of the bytecode generator.
#pragma once

#include <cstdint>

class CCode;

enum : int32_t {
  eTOKEN_EOF = -2,
  eTOKEN_ERROR = -1,
  eTOKEN_IDENTIFIER = 0,
  eTOKEN_NUMBER = 1,
  eTOKEN_STRING = 2,
  // Given out by name resolution, never by the lexer.
  eTOKEN_CONSTANT = 5,
  eTOKEN_FUNCTION = 6,
  eTOKEN_VARIABLE = 7,

  eTOKEN_BEGIN = 11,
  eTOKEN_END = 12,
  eTOKEN_IF = 13,
  eTOKEN_THEN = 14,
  eTOKEN_ELSE = 15,
  eTOKEN_WHILE = 16,
  eTOKEN_DO = 17,
  eTOKEN_FOR = 18,
  eTOKEN_UNTIL = 19,
  eTOKEN_REPEAT = 20,
  eTOKEN_EXIT = 21,
  eTOKEN_BREAK = 22,
  eTOKEN_CONTINUE = 23,
  eTOKEN_WITH = 24,
  eTOKEN_RETURN = 25,
  eTOKEN_SWITCH = 26,
  eTOKEN_CASE = 27,
  eTOKEN_DEFAULT = 28,
  eTOKEN_VAR = 29,
  eTOKEN_GLOBALVAR = 30,

  eTOKEN_ASSIGN = 101,
  eTOKEN_ASSIGN_PLUS = 102,
  eTOKEN_ASSIGN_MINUS = 103,
  eTOKEN_ASSIGN_TIMES = 104,
  eTOKEN_ASSIGN_DIVIDE = 105,
  eTOKEN_OPEN = 106,
  eTOKEN_CLOSE = 107,
  eTOKEN_SEP = 108,
  eTOKEN_COMMA = 109,
  eTOKEN_ARRAY_OPEN = 110,
  eTOKEN_ARRAY_CLOSE = 111,
  eTOKEN_DOT = 112,
  eTOKEN_COLON = 113,
  eTOKEN_ASSIGN_OR = 114,
  eTOKEN_ASSIGN_AND = 115,
  eTOKEN_ASSIGN_XOR = 116,

  eTOKEN_AND = 201,
  eTOKEN_OR = 202,
  eTOKEN_NOT = 203,
  eTOKEN_LESS = 204,
  eTOKEN_LESSEQUAL = 205,
  eTOKEN_EQUAL = 206,
  eTOKEN_NOTEQUAL = 207,
  eTOKEN_GREATEREQUAL = 208,
  eTOKEN_GREATER = 209,
  eTOKEN_PLUS = 210,
  eTOKEN_MINUS = 211,
  eTOKEN_TIMES = 212,
  eTOKEN_DIVIDE = 213,
  eTOKEN_DIV = 214,
  eTOKEN_MOD = 215,
  eTOKEN_XOR = 216,
  eTOKEN_BITOR = 217,
  eTOKEN_BITAND = 218,
  eTOKEN_BITXOR = 219,
  eTOKEN_BITNEGATE = 220,
  eTOKEN_SHIFTLEFT = 221,
  eTOKEN_SHIFTRIGHT = 222,
};

struct CodeToken {
  int32_t kind;
  char* text;        // memory-manager copy of the token's characters, owned by the token
  int32_t position;  // index of the first character (of a string: the one after the quote)
};

// Starts with room for one token and grows by half (at least three tokens)
// whenever full.
struct TokenList {
  int32_t count;
  int32_t capacity;
  CodeToken* pTokens;  // memory-manager block
};

// Clears the code-error flag, then fills the list with every token of the
// code's text, the end token last. 0 after reporting "Unexpected symbol.".
int Code_Phase1_Lex(CCode* code, TokenList* list);
// Reads one token at the current position of the text being lexed and moves
// past it.
void Code_Phase1_NextToken(CodeToken* token);
// Frees every token's text and the array; the list is left empty.
void TokenList_Free(TokenList* list);
// Frees the work buffer that the lexer keeps between compilations (teardown).
void Code_Lex_Free();
