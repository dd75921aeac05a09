/*
 * Turns the kinds of value or the argument count behind a failed operation into a short English
 * phrase, and a byte position in code text into a line and column. The kind and symbol lookups
 * return string literals, so callers free nothing. The sentence builders write into the caller's
 * buffer through snprintf, which cuts a long text to the given size. Operator phrases meet in
 * Code_KindsWords, so an item type and an RValue kind end up in the same sentence shape.
 */
#include "Files/Code/Code_ErrorWords.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Lex.h"
#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/VM_DispatchInternal.h"
#include "Files/Support/Support_UTF8.h"

namespace {

// The kind of an item type of the virtual machine.
const char* ItemKindWord(uint8_t type) {
  switch (type) {
    case eVMT_DOUBLE:
    case eVMT_FLOAT:
    case eVMT_INT:
    case eVMT_LONG: return "a number";
    case eVMT_BOOL: return "a truth value";
    case eVMT_STRING: return "a string";
    default: return "a value";
  }
}

// A truth value is not a number here, so adding one to a number is worded as a mismatch: "cannot
// add a truth value and a number".
bool IsNumberItem(uint8_t type) {
  return type == eVMT_DOUBLE || type == eVMT_FLOAT || type == eVMT_INT || type == eVMT_LONG;
}

const char* ArithSymbol(Arith op) {
  switch (op) {
    case Arith::Add: return "+";
    case Arith::Sub: return "-";
    case Arith::Mul: return "*";
    case Arith::Div: return "/";
    case Arith::Rem: return "div";
    case Arith::Mod: return "mod";
    case Arith::And: return "&";
    case Arith::Or: return "|";
    case Arith::Xor: return "^";
    case Arith::Shl: return "<<";
    case Arith::Shr: return ">>";
  }
  // Reached only by a value outside the cases above; the switch has no default, which lets a
  // compiler warn about an unhandled enumerator.
  return "?";
}

}  // namespace

void Code_KindsWords(const char* symbol, const char* left, const char* right, char* out, size_t size) {
  static const struct {
    const char* symbol;
    const char* verb;
  } kVerbs[] = {
      {"+", "add"},       {"-", "subtract"},  {"*", "multiply"}, {"/", "divide"},
      {"<", "compare"},   {"<=", "compare"},  {"==", "compare"}, {"!=", "compare"},
      {">", "compare"},   {">=", "compare"},  {"=", "compare"},
  };
  // Symbols are matched by their exact spelling, so this table must agree with what ArithSymbol
  // and Code_TokenSymbol return.
  for (const auto& v : kVerbs) {
    if (std::strcmp(v.symbol, symbol) == 0) {
      std::snprintf(out, size, "cannot %s %s and %s", v.verb, left, right);
      return;
    }
  }
  // Operators without a verb of their own land here: "div" with a string and a number gives
  // "cannot apply div to a string and a number".
  std::snprintf(out, size, "cannot apply %s to %s and %s", symbol, left, right);
}

const char* Code_ValueKindWord(const RValue* value) {
  switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64: return "a number";
    case VALUE_STRING: return "a string";
    case VALUE_ARRAY: return "an array";
    case VALUE_UNDEFINED: return "an undefined value";
    case VALUE_PTR: return "a pointer";
    case VALUE_VEC: return "a vector";
    case VALUE_MATRIX: return "a matrix";
    default: return "a value";
  }
}

const char* Code_TokenSymbol(int32_t op) {
  switch (op) {
    case eTOKEN_AND: return "&&";
    case eTOKEN_OR: return "||";
    case eTOKEN_XOR: return "^^";
    case eTOKEN_NOT: return "!";
    case eTOKEN_LESS: return "<";
    case eTOKEN_LESSEQUAL: return "<=";
    case eTOKEN_EQUAL: return "==";
    case eTOKEN_ASSIGN: return "=";
    case eTOKEN_NOTEQUAL: return "!=";
    case eTOKEN_GREATEREQUAL: return ">=";
    case eTOKEN_GREATER: return ">";
    case eTOKEN_PLUS: return "+";
    case eTOKEN_MINUS: return "-";
    case eTOKEN_TIMES: return "*";
    case eTOKEN_DIVIDE: return "/";
    case eTOKEN_DIV: return "div";
    case eTOKEN_MOD: return "mod";
    case eTOKEN_BITOR: return "|";
    case eTOKEN_BITAND: return "&";
    case eTOKEN_BITXOR: return "^";
    case eTOKEN_BITNEGATE: return "~";
    case eTOKEN_SHIFTLEFT: return "<<";
    case eTOKEN_SHIFTRIGHT: return ">>";
    case eTOKEN_ASSIGN_PLUS: return "+=";
    case eTOKEN_ASSIGN_MINUS: return "-=";
    case eTOKEN_ASSIGN_TIMES: return "*=";
    case eTOKEN_ASSIGN_DIVIDE: return "/=";
    case eTOKEN_ASSIGN_OR: return "|=";
    case eTOKEN_ASSIGN_AND: return "&=";
    case eTOKEN_ASSIGN_XOR: return "^=";
    default: return "?";
  }
}

// Starts from the rule that two numbers suit every operator, then widens it per operator. When it
// returns false, out is left untouched, so the caller must not read it.
bool Code_ArithKindsWords(Arith op, uint8_t left, uint8_t right, char* out, size_t size) {
  const bool numbers = IsNumberItem(left) && IsNumberItem(right);
  bool fits = numbers;
  if (op == Arith::Add) fits = fits || (left == eVMT_STRING && right == eVMT_STRING);
  // The order matters: a number times a string is accepted, while a string times a number gives
  // "cannot multiply a string and a number".
  if (op == Arith::Mul) fits = fits || (IsNumberItem(left) && right == eVMT_STRING);
  if (op == Arith::And || op == Arith::Or || op == Arith::Xor) fits = fits || (left == eVMT_BOOL && right == eVMT_BOOL);
  if (fits) return false;
  Code_KindsWords(ArithSymbol(op), ItemKindWord(left), ItemKindWord(right), out, size);
  return true;
}

void Code_CompareKindsWords(uint8_t left, uint8_t right, char* out, size_t size) {
  // The actual comparison operator is not known here; "<" serves for all of them because every
  // comparison symbol maps to the verb "compare".
  Code_KindsWords("<", ItemKindWord(left), ItemKindWord(right), out, size);
}

void Code_ArgCountWords(int32_t id, const char* name, int32_t got, char* out, size_t size) {
  const BuiltinFunction* const builtin = Code_Function_Get(id);
  // The table's name replaces the caller's, and the search below compares against it.
  if (builtin != nullptr) name = builtin->name;
  if (name == nullptr || name[0] == '\0') name = "the function";
  const int32_t expected = Code_Function_ArgCount(id);
  // A negative count means there is no fixed number to name, so the message gives the upper limit
  // instead.
  if (expected < 0) {
    std::snprintf(out, size, "%s takes at most 16 arguments, got %d", name, got);
    return;
  }
  // Every count a record of the same name takes, in the table's order.
  std::string counts;
  int32_t listed = 0;
  if (builtin != nullptr) {
    for (int32_t i = 0; i < g_Builtins.count; ++i) {
      const BuiltinFunction& f = g_Builtins.pFunctions[i];
      // Records with a negative count are skipped because they have no number to print.
      if (std::strcmp(f.name, name) != 0 || f.argCount < 0) continue;
      if (listed > 0) counts += " or ";
      counts += std::to_string(f.argCount);
      ++listed;
    }
  }
  // Without a builtin record nothing was listed, so the count found for the id is used alone.
  if (listed == 0) {
    counts = std::to_string(expected);
    listed = 1;
  }
  // Singular only for a lone count of 1; "1 or 3" still needs "arguments", even when this id's own
  // count is 1.
  const bool one = listed == 1 && expected == 1;
  std::snprintf(out, size, "%s takes %s argument%s, got %d", name, counts.c_str(), one ? "" : "s", got);
}

void Code_TextLineColumn(const char* text, int32_t position, int32_t* line, int32_t* column, int32_t* lineStart) {
  *line = 1;
  *column = 0;
  *lineStart = 0;
  // Columns count characters, as every walk of a text does.
  for (const char* p = text; p < text + position && *p != '\0';) {
    // Moves p past the whole character, so at a newline p already points to the first byte of the
    // next line.
    const uint16_t c = UTF8_GetChar(&p);
    if (c == '\n') {
      ++*line;
      *column = 0;
      *lineStart = int32_t(p - text);
    } else if (c != '\r') {
      ++*column;
    }
  }
}
