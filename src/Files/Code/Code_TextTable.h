// A table of texts numbered in the order they were first added, each held as
// its own memory-manager copy. The compiler keeps its variable names and the
// string constants of code compiled at run time in one each; the hash map
// only speeds up the search by text.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "Memory/MemoryManager.h"

struct CodeTextTable {
  char** ppTexts = nullptr;
  uint32_t count = 0;
  std::unordered_map<std::string, uint32_t>* pIndex = nullptr;

  // The number of text, or -1 when it is not in the table (or is null).
  int64_t Find(const char* text) const {
    if (text == nullptr || pIndex == nullptr) return -1;
    const auto it = pIndex->find(text);
    return it != pIndex->end() ? int64_t(it->second) : -1;
  }

  // The number of text, added at the end when missing; null is the empty text.
  uint32_t FindOrAdd(const char* text) {
    if (text == nullptr) text = "";
    const int64_t existing = Find(text);
    if (existing >= 0) return uint32_t(existing);
    if (pIndex == nullptr) pIndex = new std::unordered_map<std::string, uint32_t>();
    MemoryManager::Resize(&ppTexts, (count + 1) * uint32_t(sizeof(char*)), __FILE__, __LINE__);
    ppTexts[count] = MemoryManager_StrDup(text, __FILE__, __LINE__);
    pIndex->emplace(text, count);
    return count++;
  }

  // The text numbered i, or null beyond the table.
  const char* At(uint64_t i) const { return i < count ? ppTexts[i] : nullptr; }

  void Free() {
    for (uint32_t i = 0; i < count; ++i) MemoryManager::Free(ppTexts[i]);
    MemoryManager::Free(ppTexts);
    ppTexts = nullptr;
    count = 0;
    delete pIndex;
    pIndex = nullptr;
  }
};
