// Texts built by additions, shared by the VM's loop and the tree
// interpreter: a text grows in its own block, so that appending to a
// variable over and over copies the text a few times, not at every append.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Memory/MemoryManager.h"

// Texts made by additions get room to spare: the block's recorded size is
// its capacity, so a following addition can append in place. A block made
// for an append grows by half again, so that a text built by many appends
// is copied a few times, not once per 16 bytes.
constexpr size_t kTextLimit = 0x7FFF0000u;
inline char* NewTextBlock(size_t needed, bool grows = false) {
  size_t capacity = grows ? needed + needed / 2 : needed;
  capacity = (capacity + 15) & ~size_t(15);
  if (capacity < 32) capacity = 32;
  if (capacity > kTextLimit) capacity = needed;  // needed <= kTextLimit
  return static_cast<char*>(MemoryManager::Alloc(uint32_t(capacity), __FILE__, __LINE__, MemoryFill::Uninitialised));
}

// Copies size bytes (1 or more); a few loads and stores for short texts.
inline __attribute__((always_inline)) void CopyBytes(char* to, const char* from, size_t size) {
  if (size >= 16) {
    std::memcpy(to, from, size);
  } else if (size >= 8) {
    uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + size - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + size - 8, &b, 8);
  } else if (size >= 4) {
    uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + size - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + size - 4, &b, 4);
  } else {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

// The append of AppendText into a new block (left, of ln characters,
// released).
inline __attribute__((noinline)) void AppendIntoNewBlock(char** left, size_t ln, const char* text, size_t rn) {
  char* const l = *left;
  char* const out = NewTextBlock(ln + rn + 1, true);
  if (ln != 0) std::memcpy(out, l, ln);
  if (rn != 0) std::memcpy(out + ln, text, rn);
  out[ln + rn] = '\0';
  MemoryManager::Free(l);
  *left = out;
}

// *left (a text its holder owns, may be null) followed by text (rn
// characters, NUL-terminated): in place when left's block has room, else in
// a new block (left released). False (nothing done) when the joined text
// would be too long.
inline __attribute__((always_inline)) bool AppendText(char** left, const char* text, size_t rn) {
  char* const l = *left;
  const size_t ln = l != nullptr ? std::strlen(l) : 0;
  if (ln + rn >= kTextLimit) return false;
  if (l != nullptr && MemoryManager_OwnSize(l) >= ln + rn + 1) {
    CopyBytes(l + ln, text, rn + 1);
    return true;
  }
  AppendIntoNewBlock(left, ln, text, rn);
  return true;
}
inline bool AppendText(char** left, const char* text) {
  return AppendText(left, text != nullptr ? text : "", text != nullptr ? std::strlen(text) : 0);
}
