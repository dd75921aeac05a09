// A growable array of borrowed objects: the array holds pointers that others
// own, so emptying it only clears the slots. Slots past what the user has
// filled hold null. Storage comes from the memory manager; no locking.
#pragma once

#include <cstdint>

#include "Memory/MemoryManager.h"

template <typename T>
class cARRAY_CLASS_NO_DELETE {
 public:
  int32_t m_Length = 0;  // usable slots
  T** m_pArray = nullptr;

  cARRAY_CLASS_NO_DELETE() = default;
  ~cARRAY_CLASS_NO_DELETE() { SetLength(0); }

  cARRAY_CLASS_NO_DELETE(const cARRAY_CLASS_NO_DELETE&) = delete;
  cARRAY_CLASS_NO_DELETE& operator=(const cARRAY_CLASS_NO_DELETE&) = delete;

  // 0 frees the array (no object is destroyed). Any other length regrows
  // the array to n slots, new slots null; shrinking keeps the block and
  // clears the dropped slots.
  void SetLength(int32_t n) {
    if (n == 0) {
      MemoryManager::Free(m_pArray);
      m_pArray = nullptr;
      m_Length = 0;
      return;
    }
    if (n == m_Length) return;
    MemoryManager::ResizeArray(&m_pArray, m_Length, n, __FILE__, __LINE__);
    m_Length = n;
  }

  // Element i, null outside 0 .. m_Length - 1.
  T* Get(int32_t i) const { return (i >= 0 && i < m_Length) ? m_pArray[i] : nullptr; }

  // Stores item in slot i; an index outside the array changes nothing.
  void Set(int32_t i, T* item) {
    if (i >= 0 && i < m_Length) m_pArray[i] = item;
  }
};
