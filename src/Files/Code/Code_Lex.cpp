/*
 * Turns code text into tokens by walking one shared work buffer from front to back.
 * Code_Phase1_Lex fills that buffer through PrepareText, then calls Code_Phase1_NextToken until it
 * gives the end or an error token. SkipBlanks moves to the next token's start, and SetToken gives
 * the token its own copy of the characters, so the list outlives the buffer's next use. Buffer,
 * length and position are file-wide, so two texts cannot be lexed at once.
 */
#include "Files/Code/Code_Lex.h"

#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Memory/MemoryManager.h"

namespace {

// The text being lexed: a copy with three spaces appended, so that looking one
// or two characters ahead never leaves the buffer. Kept between compilations.
char* g_pLexBuffer = nullptr;
// Bytes allocated for the buffer, which may exceed what the current text needs.
uint32_t g_LexCapacity = 0;
int32_t g_LexLength = 0;  // the three spaces included
int32_t g_LexPosition = 0;

// A keyword or operator and the token kind it lexes as.
struct TokenText {
  const char* text;
  int32_t kind;
};
// Matched by exact bytes, so "If" stays an identifier. A new word outside 2 to 9 characters also
// needs the length test in Code_Phase1_NextToken changed.
const TokenText kKeywords[] = {
    {"begin", eTOKEN_BEGIN},   {"end", eTOKEN_END},       {"if", eTOKEN_IF},
    {"then", eTOKEN_THEN},     {"else", eTOKEN_ELSE},     {"while", eTOKEN_WHILE},
    {"do", eTOKEN_DO},         {"for", eTOKEN_FOR},       {"until", eTOKEN_UNTIL},
    {"repeat", eTOKEN_REPEAT}, {"exit", eTOKEN_EXIT},     {"break", eTOKEN_BREAK},
    {"continue", eTOKEN_CONTINUE}, {"with", eTOKEN_WITH}, {"return", eTOKEN_RETURN},
    {"switch", eTOKEN_SWITCH}, {"case", eTOKEN_CASE},     {"default", eTOKEN_DEFAULT},
    {"var", eTOKEN_VAR},       {"globalvar", eTOKEN_GLOBALVAR},
    {"and", eTOKEN_AND},       {"or", eTOKEN_OR},         {"not", eTOKEN_NOT},
    {"div", eTOKEN_DIV},       {"mod", eTOKEN_MOD},       {"xor", eTOKEN_XOR},
};

// Tried before the one-character table; otherwise "<=" would come out as "<" and "=".
const TokenText kTwoCharOperators[] = {
    {":=", eTOKEN_ASSIGN},       {"+=", eTOKEN_ASSIGN_PLUS},  {"-=", eTOKEN_ASSIGN_MINUS},
    {"*=", eTOKEN_ASSIGN_TIMES}, {"/=", eTOKEN_ASSIGN_DIVIDE}, {"|=", eTOKEN_ASSIGN_OR},
    {"&=", eTOKEN_ASSIGN_AND},   {"^=", eTOKEN_ASSIGN_XOR},   {"&&", eTOKEN_AND},
    {"||", eTOKEN_OR},           {"^^", eTOKEN_XOR},          {"<=", eTOKEN_LESSEQUAL},
    {"==", eTOKEN_EQUAL},        {"!=", eTOKEN_NOTEQUAL},     {"<>", eTOKEN_NOTEQUAL},
    {">=", eTOKEN_GREATEREQUAL}, {"<<", eTOKEN_SHIFTLEFT},    {">>", eTOKEN_SHIFTRIGHT},
};
// "=" shares its kind with ":=", and the braces share theirs with begin and end.
const TokenText kOneCharOperators[] = {
    {"=", eTOKEN_ASSIGN},     {"(", eTOKEN_OPEN},       {")", eTOKEN_CLOSE},      {";", eTOKEN_SEP},
    {",", eTOKEN_COMMA},      {"[", eTOKEN_ARRAY_OPEN}, {"]", eTOKEN_ARRAY_CLOSE}, {".", eTOKEN_DOT},
    {":", eTOKEN_COLON},      {"!", eTOKEN_NOT},        {"<", eTOKEN_LESS},       {">", eTOKEN_GREATER},
    {"+", eTOKEN_PLUS},       {"-", eTOKEN_MINUS},      {"*", eTOKEN_TIMES},      {"/", eTOKEN_DIVIDE},
    {"%", eTOKEN_MOD},        {"|", eTOKEN_BITOR},      {"&", eTOKEN_BITAND},     {"^", eTOKEN_BITXOR},
    {"~", eTOKEN_BITNEGATE},  {"{", eTOKEN_BEGIN},      {"}", eTOKEN_END},
};

// The underscore counts as a letter, so names may start with it.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

char* CopyText(const char* start, int32_t length) {
  return MemoryManager_StrNDup(start, size_t(length), __FILE__, __LINE__);
}

void SetToken(CodeToken* token, int32_t kind, int32_t position, const char* start, int32_t length) {
  token->kind = kind;
  token->position = position;
  token->text = CopyText(start, length);
}

void PrepareText(const char* text) {
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  // The copy, three spaces and the terminator. Texts beyond 2 GB are not code.
  const size_t needed = length + 4;
  // Keeps length + 3 within int32_t. A longer text lexes as empty: with a length of 0, SkipBlanks
  // reports the end whatever position the last text left.
  if (needed > 0x7FFFFFF0u) {
    g_LexLength = 0;
    return;
  }
  // The buffer only grows here. The old text is not needed, so it is freed first instead of being
  // resized and copied.
  if (needed > g_LexCapacity) {
    MemoryManager::Free(g_pLexBuffer);
    g_pLexBuffer = static_cast<char*>(MemoryManager::Alloc(uint32_t(needed), __FILE__, __LINE__, MemoryFill::Uninitialised));
    g_LexCapacity = uint32_t(needed);
  }
  if (length > 0) std::memcpy(g_pLexBuffer, text, length);
  // Four bytes: the three spaces and the literal's terminator.
  std::memcpy(g_pLexBuffer + length, "   ", 4);
  g_LexLength = int32_t(length + 3);
  g_LexPosition = 0;
}

// Skips white space and comments; false at the end of the text.
bool SkipBlanks() {
  const char* s = g_pLexBuffer;
  // Loops because blanks and comments can follow one another in any order. The signed comparison
  // makes bytes from 0x80 up negative, so outside strings and comments they are skipped like
  // blanks.
  for (;;) {
    while (g_LexPosition < g_LexLength && static_cast<signed char>(s[g_LexPosition]) <= 32) ++g_LexPosition;
    if (g_LexPosition >= g_LexLength) return false;
    if (s[g_LexPosition] == '/' && s[g_LexPosition + 1] == '/') {
      g_LexPosition += 2;
      while (g_LexPosition < g_LexLength && s[g_LexPosition] != '\r' && s[g_LexPosition] != '\n') ++g_LexPosition;
      // Steps over one line-end character; the "\n" of a "\r\n" pair is then skipped as a blank.
      if (g_LexPosition < g_LexLength) ++g_LexPosition;
      continue;
    }
    if (s[g_LexPosition] == '/' && s[g_LexPosition + 1] == '*') {
      // The search starts at the '*' of the opening pair: "/*/" is a whole comment.
      int32_t p = g_LexPosition + 1;
      while (p + 1 < g_LexLength && !(s[p] == '*' && s[p + 1] == '/')) ++p;
      // An unclosed comment swallows the rest of the text.
      g_LexPosition = p + 1 < g_LexLength ? p + 2 : g_LexLength;
      continue;
    }
    return true;
  }
}

}  // namespace

void Code_Phase1_NextToken(CodeToken* token) {
  // At the end the position stays put, so further calls give the end token again.
  if (g_pLexBuffer == nullptr || !SkipBlanks()) {
    token->kind = eTOKEN_EOF;
    // Counts the appended spaces: for "a=1" the end token stands at 6, not 3.
    token->position = g_LexLength;
    token->text = CopyText("", 0);
    return;
  }
  const char* s = g_pLexBuffer;
  const int32_t start = g_LexPosition;
  const char c = s[start];

  if (IsLetter(c)) {
    // The whole word is one token, however long.
    int32_t end = start;
    while (end < g_LexLength && (IsLetter(s[end]) || IsDigit(s[end]))) ++end;
    const int32_t length = end - start;
    g_LexPosition = end;
    // The shortest keywords, such as "if", have 2 characters and the longest, "globalvar", has 9;
    // other words skip the search.
    if (length >= 2 && length <= 9) {
      for (const TokenText& keyword : kKeywords) {
        if (std::strlen(keyword.text) == size_t(length) && std::memcmp(keyword.text, s + start, size_t(length)) == 0) {
          SetToken(token, keyword.kind, start, keyword.text, length);
          return;
        }
      }
    }
    SetToken(token, eTOKEN_IDENTIFIER, start, s + start, length);
    return;
  }

  // A dot starts a number only before a digit; otherwise it falls through to the operators as
  // eTOKEN_DOT.
  if (IsDigit(c) || (c == '.' && IsDigit(s[start + 1]))) {
    int32_t end = start;
    bool dot = false;
    // Only the first dot is taken: "1.2.3" gives the numbers "1.2" and ".3", while "5." keeps its
    // dot.
    while (end < g_LexLength && (IsDigit(s[end]) || (s[end] == '.' && !dot))) {
      if (s[end] == '.') dot = true;
      ++end;
    }
    g_LexPosition = end;
    SetToken(token, eTOKEN_NUMBER, start, s + start, end - start);
    return;
  }

  // The "$" stays in the token's text, which tells a hexadecimal number from a decimal one: "$1F"
  // is kept whole.
  if (c == '$') {
    int32_t end = start + 1;
    while (end < g_LexLength && IsHexDigit(s[end])) ++end;
    g_LexPosition = end;
    SetToken(token, eTOKEN_NUMBER, start, s + start, end - start);
    return;
  }

  // The string ends at the same quote that opened it, so the other kind may stand inside. There
  // are no escapes: a backslash is an ordinary character.
  if (c == '"' || c == '\'') {
    const int32_t first = start + 1;
    int32_t end = first;
    while (end < g_LexLength && s[end] != c) ++end;
    g_LexPosition = end < g_LexLength ? end + 1 : g_LexLength;
    SetToken(token, eTOKEN_STRING, first, s + first, end - first);
    return;
  }

  for (const TokenText& op : kTwoCharOperators) {
    if (op.text[0] == c && op.text[1] == s[start + 1]) {
      g_LexPosition = start + 2;
      SetToken(token, op.kind, start, s + start, 2);
      return;
    }
  }
  for (const TokenText& op : kOneCharOperators) {
    if (op.text[0] == c) {
      g_LexPosition = start + 1;
      SetToken(token, op.kind, start, s + start, 1);
      return;
    }
  }
  // Moves on even for an unknown character, so a caller that continues cannot get stuck on it.
  g_LexPosition = start + 1;
  SetToken(token, eTOKEN_ERROR, start, s + start, 1);
}

int Code_Phase1_Lex(CCode* code, TokenList* list) {
  g_ErrorState.codeError = 0;
  // Overwrites the list without freeing it, so a used list must go through TokenList_Free first.
  list->count = 0;
  list->capacity = 1;
  list->pTokens = static_cast<CodeToken*>(MemoryManager::Alloc(sizeof(CodeToken), __FILE__, __LINE__, MemoryFill::Zero));
  PrepareText(code != nullptr ? code->m_pText : nullptr);

  for (;;) {
    CodeToken token;
    Code_Phase1_NextToken(&token);
    if (list->count == list->capacity) {
      // Grows by half (at least three tokens), so long texts lex in linear time.
      list->capacity += list->capacity / 2 > 3 ? list->capacity / 2 : 3;
      MemoryManager::Resize(&list->pTokens, uint32_t(list->capacity) * sizeof(CodeToken), __FILE__, __LINE__);
    }
    // Stored before the kind is tested, so the list owns the error token's text too and
    // TokenList_Free releases it. The caller has a list to free after a failure as well.
    list->pTokens[list->count++] = token;
    if (token.kind == eTOKEN_ERROR) {
      Code_CompileError(code, token.position, "Unexpected symbol.");
      return 0;
    }
    if (token.kind == eTOKEN_EOF) return 1;
  }
}

void TokenList_Free(TokenList* list) {
  for (int32_t i = 0; i < list->count; ++i) MemoryManager::Free(list->pTokens[i].text);
  MemoryManager::Free(list->pTokens);
  list->count = 0;
  list->capacity = 0;
  list->pTokens = nullptr;
}

// Lexing can start again afterwards: with a capacity of 0, PrepareText allocates a new buffer.
void Code_Lex_Free() {
  MemoryManager::Free(g_pLexBuffer);
  g_pLexBuffer = nullptr;
  g_LexCapacity = 0;
  g_LexLength = 0;
  g_LexPosition = 0;
}
