#include "Files/Support/Support_String.h"

#include <cstdint>
#include <cstring>

#include "Memory/MemoryManager.h"

namespace {

inline bool IsTrimmed(char c) { return int8_t(c) < 33; }

}  // namespace

char* Common_JoinStrings(char* destination, const char* part1, const char* part2,
                         const char* part3, const char* part4, const char* part5,
                         const char* part6, const char* part7, const char* part8,
                         const char* part9, const char* part10) {
  const char* const parts[10] = {part1, part2, part3, part4, part5,
                                 part6, part7, part8, part9, part10};
  size_t lengths[10];
  size_t total = 0;
  bool any = false;
  for (int i = 0; i < 10; ++i) {
    lengths[i] = (parts[i] != nullptr) ? std::strlen(parts[i]) : 0;
    total += lengths[i];
    if (lengths[i] != 0) any = true;
  }
  if (!any) return nullptr;

  // When destination is the first part its text is already at the start of
  // the (possibly moved) block, so it is not copied again.
  const bool appending = destination != nullptr && part1 == destination;
  char* const out =
      static_cast<char*>(MemoryManager::ReAlloc(destination, uint32_t(total + 1), __FILE__, __LINE__));
  size_t pos = 0;
  for (int i = 0; i < 10; ++i) {
    if (lengths[i] == 0) continue;
    if (!(i == 0 && appending)) std::memcpy(out + pos, parts[i], lengths[i]);
    pos += lengths[i];
  }
  out[pos] = '\0';
  return out;
}

void VCL_Trim(char** variable, const char* text) {
  if (text == nullptr) {
    MemoryManager::Free(*variable);
    *variable = nullptr;
    return;
  }
  const char* start = text;
  const char* end = text + std::strlen(text);
  while (start < end && IsTrimmed(*start)) ++start;
  while (end > start && IsTrimmed(end[-1])) --end;
  const size_t length = size_t(end - start);

  char* block = *variable;
  // Only the memory manager's own blocks have a size to reuse.
  const uint32_t have = (block != nullptr && MemoryManager::IsAllocated(block)) ? MemoryManager::GetSize(block) : 0;
  if (have >= length + 1) {
    std::memmove(block, start, length);  // text may lie inside the block itself
    block[length] = '\0';
    return;
  }
  // Copy before freeing: text may be the variable's own block.
  char* const fresh = MemoryManager_StrNDup(start, length, __FILE__, __LINE__);
  MemoryManager::Free(block);
  *variable = fresh;
}

locale_t Support_UserLocale() {
  static const locale_t locale = [] {
    locale_t made = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    return made != static_cast<locale_t>(0) ? made : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  }();
  return locale;
}

char* String_Repeat(const char* text, int64_t count) {
  const uint64_t length = text != nullptr ? std::strlen(text) : 0;
  const uint64_t copies = count > 0 ? uint64_t(count) : 0;
  if (length != 0 && copies > uint64_t(kStringMaxLength) / length) return nullptr;
  const uint64_t total = length * copies;
  char* out = static_cast<char*>(MemoryManager::Alloc(uint32_t(total + 1), __FILE__, __LINE__, MemoryFill::Uninitialised));
  for (uint64_t k = 0; k < total; k += length) std::memcpy(out + k, text, length);
  out[total] = '\0';
  return out;
}

int Misc_ConvertHashNewlines(char* text) {
  if (text == nullptr) return 0;
  const char* read = text;
  char* write = text;
  int count = 0;
  bool afterBackslash = false;
  while (*read != '\0') {
    const char* at = read;
    const uint32_t cp = UTF8_GetChar(&read);
    if (cp == '#') {
      if (afterBackslash) {
        write[-1] = '#';  // the pair becomes one '#', already counted
      } else {
        *write++ = '\r';
        ++count;
      }
      afterBackslash = false;
      continue;
    }
    // The character's own bytes: rewriting in place stays behind the reader.
    UTF8_PutBytes(&write, at, read);
    ++count;
    afterBackslash = (cp == '\\');
  }
  *write = '\0';
  return count;
}
