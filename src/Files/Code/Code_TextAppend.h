// Texts joined by additions, the one home of every join: the general add of
// the VM, its fast forms, the tree interpreter and constant folding all join
// texts here, under one limit (and the fast forms store a joined or copied
// text into a variable here: JoinInto, AssignText). A text grows in its own
// block, so that appending to a variable over and over copies the text a few
// times, not at every append.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Files/Code/Code_RValue.h"
#include "Files/Support/Support_String.h"
#include "Memory/MemoryManager.h"

// Whether a joined text of total characters stays within the longest text a
// string value holds (kStringMaxLength); a longer join is refused.
inline bool TextJoinFits(size_t total) { return total <= size_t(kStringMaxLength); }

// Texts made by additions get room to spare: the block's recorded size is
// its capacity, so a following addition can append in place. A block made
// for an append grows by half again, so that a text built by many appends
// is copied a few times, not once per 16 bytes. needed (the terminator
// included) is at most kStringMaxLength + 1.
inline char* NewTextBlock(size_t needed, bool grows = false) {
  size_t capacity = grows ? needed + needed / 2 : needed;
  capacity = (capacity + 15) & ~size_t(15);
  if (capacity < 32) capacity = 32;
  if (capacity > size_t(kStringMaxLength) + 1) capacity = needed;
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
  if (!TextJoinFits(ln + rn)) return false;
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

// A new text block holding a then b (a null text counts as empty); null
// (nothing made) when the joined text would be too long.
inline char* JoinTexts(const char* a, const char* b) {
  const size_t an = a != nullptr ? std::strlen(a) : 0;
  const size_t bn = b != nullptr ? std::strlen(b) : 0;
  if (!TextJoinFits(an + bn)) return nullptr;
  char* const text = NewTextBlock(an + bn + 1);
  if (an != 0) std::memcpy(text, a, an);
  if (bn != 0) std::memcpy(text + an, b, bn);
  text[an + bn] = '\0';
  return text;
}

// A block kept for a shorter text holds at most this many bytes to spare.
constexpr uint32_t kTextKeptSpare = 256;

// Stores a copy of text (length characters) into slot (no array), as
// pushing the text and popping it into the slot would: into the slot's own
// text block when the copy fits and the block is not much larger, else into
// a new block (the old text released).
inline void AssignText(RValue* slot, const char* text, size_t length) {
  char* const old = (slot->kind & VALUE_KIND_MASK) == VALUE_STRING ? slot->pString : nullptr;
  const uint32_t capacity = MemoryManager_OwnSize(old);
  char* target = old;
  if (capacity <= length || capacity - length - 1 > kTextKeptSpare) {
    target = NewTextBlock(length + 1);
    MemoryManager::Free(old);
  }
  std::memcpy(target, text, length + 1);
  slot->v64 = 0;
  slot->pString = target;
  slot->kind = VALUE_STRING;
}

// Stores the texts of parts (count of them) joined into slot, as adding
// them and popping the sum into the slot would: the slot's own text block is
// reused when it has room and is none of the parts, else a new block takes
// the slot's place. False (nothing done) when the texts are too long.
inline bool JoinInto(RValue* slot, const char* const* parts, int count) {
  size_t lengths[3];
  size_t total = 0;
  for (int k = 0; k < count; ++k) {
    lengths[k] = parts[k] != nullptr ? std::strlen(parts[k]) : 0;
    total += lengths[k];
  }
  if (!TextJoinFits(total)) return false;
  char* const old = (slot->kind & VALUE_KIND_MASK) == VALUE_STRING ? slot->pString : nullptr;
  bool reuse = old != nullptr && MemoryManager_OwnSize(old) >= total + 1;
  for (int k = 0; k < count && reuse; ++k) reuse = parts[k] != old;
  char* const text = reuse ? old : NewTextBlock(total + 1);
  size_t at = 0;
  for (int k = 0; k < count; ++k) {
    if (lengths[k] != 0) std::memcpy(text + at, parts[k], lengths[k]);
    at += lengths[k];
  }
  text[at] = '\0';
  slot->v64 = 0;
  slot->pString = text;
  slot->kind = VALUE_STRING;
  if (!reuse && old != nullptr) MemoryManager::Free(old);
  return true;
}
