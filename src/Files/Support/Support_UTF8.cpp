/*
 * Walks and edits UTF-8 text by character, leaving the decoding of a single character to
 * UTF8_GetChar and UTF8_GetCode. UTF8_ByteOffset turns a character position into a byte position
 * for the substring and delete routines, and UTF8_Find runs UTF8_CompareN at each character in
 * turn. No positions are cached, so each call walks again from the text it is given.
 */
#include "Files/Support/Support_UTF8.h"

#include <cstring>

#include "Memory/MemoryManager.h"

void UTF8_PutBytes(char** text, const char* from, const char* to) {
  const size_t n = size_t(to - from);
  std::memmove(*text, from, n);
  *text += n;
}

int32_t UTF8_Length(const char* text) {
  int32_t n = 0;
  while (*text != 0) {
    UTF8_GetChar(&text);
    n++;
  }
  return n;
}

int32_t UTF8_ByteOffset(const char* text, int32_t index) {
  const char* p = text;
  for (int32_t i = 0; i < index && *p != 0; i++) UTF8_GetChar(&p);
  return int32_t(p - text);
}

int32_t UTF8_CompareN(const char* a, const char* b, int32_t n) {
  while (n > 0 && *a != 0 && *b != 0) {
    const int32_t ca = int32_t(UTF8_GetCode(&a));
    const int32_t cb = int32_t(UTF8_GetCode(&b));
    if (ca != cb) return ca - cb;
    n--;
  }
  // The count is tested before either text is read again, so characters behind the first n never
  // affect the result.
  if (n <= 0) return 0;
  const bool aEnded = *a == 0, bEnded = *b == 0;
  const int32_t ca = aEnded ? 0 : int32_t(UTF8_GetCode(&a));
  const int32_t cb = bEnded ? 0 : int32_t(UTF8_GetCode(&b));
  // A character that reads as 0 is still there: it never matches the end.
  if (ca == cb && aEnded != bEnded) return aEnded ? -1 : 1;
  return ca - cb;
}

int32_t UTF8_Find(const char* text, const char* sought) {
  if (text == nullptr || sought == nullptr || *text == 0 || *sought == 0) return -1;
  const int32_t n = UTF8_Length(sought);
  for (int32_t index = 0; *text != 0; index++) {
    // Too short a remainder compares unequal, so "abc" searched for "cd" gives -1.
    if (UTF8_CompareN(text, sought, n) == 0) return index;
    UTF8_GetChar(&text);
  }
  return -1;
}

char* UTF8_Substring(const char* text, int32_t start, int32_t count) {
  const size_t bytes = std::strlen(text);
  // The whole text's size is an upper bound for any part of it.
  char* result = static_cast<char*>(MemoryManager::Alloc(uint32_t(bytes + 1), __FILE__, __LINE__, MemoryFill::Zero));
  if (start < 0) start = 0;
  const char* from = text + UTF8_ByteOffset(text, start);
  const char* to = from + UTF8_ByteOffset(from, count < 0 ? 0 : count);
  std::memcpy(result, from, size_t(to - from));
  result[to - from] = 0;
  return result;
}

void UTF8_DeleteRange(char* text, int32_t index, int32_t count) {
  const int32_t length = UTF8_Length(text);
  if (index < 1 || index > length || count <= 0) return;
  if (count > length - index + 1) count = length - index + 1;
  // With "abcd", index 2 and count 2, write stands at b and read at d, leaving "ad".
  char* write = text + UTF8_ByteOffset(text, index - 1);
  const char* read = write + UTF8_ByteOffset(write, count);
  UTF8_PutBytes(&write, read, read + std::strlen(read));
  *write = 0;
}
