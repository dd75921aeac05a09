// A growable array of plain records held by value. Records past what the
// user has filled are zero. Storage comes from the memory manager, which
// moves the records bytewise when the array grows; no locking.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Memory/MemoryManager.h"

template <typename T>
class cARRAY_STRUCTURE {
  static_assert(std::is_trivially_copyable_v<T>, "records are moved bytewise");

 public:
  int32_t m_Length = 0;  // usable records
  T* m_pArray = nullptr;

  cARRAY_STRUCTURE() = default;
  ~cARRAY_STRUCTURE() { SetLength(0); }

  cARRAY_STRUCTURE(const cARRAY_STRUCTURE&) = delete;
  cARRAY_STRUCTURE& operator=(const cARRAY_STRUCTURE&) = delete;

  // 0 frees the array. Any other length regrows the array to n records, new
  // records zero; shrinking keeps the block and zeroes the dropped records.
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

  // Record i, null outside 0 .. m_Length - 1.
  T* Get(int32_t i) const { return (i >= 0 && i < m_Length) ? &m_pArray[i] : nullptr; }

};
