// The lines of one text: a buffer of 16-bit characters owned by the list, in
// which each line is a NUL-terminated run, and one node per line pointing at
// its first character, in order. Filled by the text line breaker; nodes come
// from the memory manager.
#pragma once

#include <cstdint>

struct TStringListNode {
  TStringListNode* m_pNext;
  uint16_t* m_pLine;  // first character of the line, inside the list's text
};

class TStringList {
 public:
  TStringListNode* m_pFirst = nullptr;
  TStringListNode* m_pLast = nullptr;
  int32_t m_Count = 0;
  uint16_t* m_pText = nullptr;  // memory-manager block owned by the list

  TStringList() = default;
  ~TStringList() { Clear(); }

  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;

  // Appends a line starting at line (a position inside m_pText).
  void Add(uint16_t* line);

  // Frees every node and the text; the list can be filled again afterwards.
  void Clear();
};
