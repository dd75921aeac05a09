/*
 * Turns the lexer's tokens into resolved ones in a single forward pass, and keeps the table that
 * gives user variable names their ids. An identifier is tried as a call, then as a constant, then
 * as a builtin variable, and what is left becomes a user variable. That last step adds unseen
 * names to the file-wide table, so ids depend on the order of lookups and stay valid until the
 * table is freed. A resolved list owns its values and must be released with its own free function.
 */
#include "Files/Code/Code_Resolve.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Lex.h"
#include "Files/Code/Code_TextTable.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Memory/MemoryManager.h"

namespace {

// The variable-name table: entry i is the user variable 100000 + i.
CodeTextTable g_VariableNames;

}  // namespace

// --- The variable-name table ------------------------------------------------------

int32_t Code_Variable_FindExisting(const char* name) {
  const int64_t index = g_VariableNames.Find(name);
  return index >= 0 ? kUserVariableBase + int32_t(index) : -1;
}

int32_t Code_Variable_FindOrAdd(const char* name) {
  return kUserVariableBase + int32_t(g_VariableNames.FindOrAdd(name));
}

int32_t Code_Variable_Find(const char* name) {
  // Builtin names win over user names; a null name skips the builtin search and goes straight to
  // the table.
  const int32_t builtin = name != nullptr ? Variable_FindBuiltin(name) : -1;
  if (builtin < 0) return Code_Variable_FindOrAdd(name);
  Code_NoteNamed(&Builtin_Variable_Table.entries[builtin].named);
  return builtin;
}

const char* Code_Variable_GetName(int32_t id) {
  if (id < kUserVariableBase) return Variable_GetBuiltinName(id);
  const char* const name = g_VariableNames.At(uint64_t(int64_t(id) - kUserVariableBase));
  return name != nullptr ? name : "<unknown variable>";
}

int32_t Code_Variable_Count() { return int32_t(g_VariableNames.count); }

void Code_Variable_Free() { g_VariableNames.Free(); }

// --- Resolution -------------------------------------------------------------------

// Hexadecimal digits add up exactly. Decimal text is read as a whole, to the
// real nearest the written number: summing digit by digit drifts (0.3 would
// be 3 x 0.1, above the real 0.3, and equal 0.1 + 0.2).
double Code_NumberValue(const char* text) {
  // Anything before the dollar sign is ignored, and characters that are not hex digits are
  // skipped. "$ff" gives 15, then 15 * 16 + 15 = 255.
  if (std::strchr(text, '$') != nullptr) {
    double value = 0.0;
    for (const char* p = std::strchr(text, '$') + 1; *p != '\0'; ++p) {
      const char c = *p;
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit >= 0) value = value * 16.0 + digit;
    }
    return value;
  }
  double value = 0.0;
  const char* const end = text + std::strlen(text);
  // On a range error from_chars leaves value untouched, so the result must be chosen by hand.
  if (std::from_chars(text, end, value, std::chars_format::fixed).ec == std::errc::result_out_of_range) {
    // Beyond the reals: a whole part other than zeros is infinite, a tiny
    // fraction 0.
    const char* const point = std::find(text, end, '.');
    // A 1 followed by 400 zeros has a nonzero digit before the point and gives HUGE_VAL; "0."
    // followed by 400 zeros and a 1 has none and gives 0.
    value = std::find_if(text, point, [](char c) { return c >= '1' && c <= '9'; }) != point ? HUGE_VAL : 0.0;
  }
  return value;
}

int Code_Phase2_Resolve(CCode* code, const TokenList* tokens, ResolvedList* resolved) {
  // The loop below stops on this flag, so one left set by an earlier compile would end it at the
  // first token.
  g_ErrorState.codeError = 0;
  resolved->count = tokens->count;
  resolved->pTokens = static_cast<ResolvedToken*>(
      MemoryManager::Alloc(uint32_t(tokens->count > 0 ? tokens->count : 1) * sizeof(ResolvedToken), __FILE__,
                           __LINE__, MemoryFill::Zero));
  // Gives each entry a valid value before resolving starts, so ResolvedList_Free can walk the full
  // count even when resolving stops halfway.
  for (int32_t i = 0; i < tokens->count; ++i) {
    ResolvedToken& out = resolved->pTokens[i];
    out.value = RValue{};
    RValue_SetReal(&out.value, 0.0);
    out.id = 0;
    out.kind = tokens->pTokens[i].kind;
    out.position = tokens->pTokens[i].position;
  }

  for (int32_t i = 0; i < tokens->count; ++i) {
    const CodeToken& token = tokens->pTokens[i];
    ResolvedToken& out = resolved->pTokens[i];
    switch (token.kind) {
      case eTOKEN_IDENTIFIER: {
        // Only the next token decides: a name before an opening parenthesis is never looked up as
        // a constant or variable.
        const bool call = i + 1 < tokens->count && tokens->pTokens[i + 1].kind == eTOKEN_OPEN;
        if (call) {
          int32_t id = -1;
          if (Code_Function_Find(token.text, &id)) {
            out.kind = eTOKEN_FUNCTION;
            out.id = id;
          } else {
            out.kind = eTOKEN_ERROR;
            const std::string message = std::string("Unknown function or script: ") + token.text;
            Code_CompileError(code, token.position, message.c_str());
          }
        } else if (Code_Constant_Lookup(token.text, &out.value)) {
          out.kind = eTOKEN_CONSTANT;
        } else {
          // An unknown name is no error here; it becomes a new user variable.
          out.kind = eTOKEN_VARIABLE;
          out.id = Code_Variable_Find(token.text);
        }
        break;
      }
      case eTOKEN_NUMBER:
        out.kind = eTOKEN_CONSTANT;
        RValue_SetReal(&out.value, Code_NumberValue(token.text));
        break;
      case eTOKEN_STRING:
        out.kind = eTOKEN_CONSTANT;
        RValue_SetString(&out.value, token.text);
        break;
      default:
        break;
    }
    if (g_ErrorState.codeError) return 0;
  }
  return 1;
}

void ResolvedList_Free(ResolvedList* list) {
  for (int32_t i = 0; i < list->count; ++i) RValue_Free(&list->pTokens[i].value);
  MemoryManager::Free(list->pTokens);
  list->count = 0;
  list->pTokens = nullptr;
}
