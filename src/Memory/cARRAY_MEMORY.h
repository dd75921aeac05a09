// A growable array of memory-manager blocks (names and other texts, for
// instance). Emptying it frees each element that is one of the memory
// manager's blocks; any other pointer (into the game data file, say) is only
// dropped. Slots past what the user has filled hold null. Storage comes from
// the memory manager; no locking.
#pragma once

#include <cstdint>

#include "Memory/MemoryManager.h"

template <typename T>
class cARRAY_MEMORY {
 public:
  int32_t m_Length = 0;  // usable slots
  T** m_pArray = nullptr;

  cARRAY_MEMORY() = default;
  ~cARRAY_MEMORY() { Clear(); }

  cARRAY_MEMORY(const cARRAY_MEMORY&) = delete;
  cARRAY_MEMORY& operator=(const cARRAY_MEMORY&) = delete;

  // 0 frees every element the memory manager owns, clears every slot and
  // frees the array. Any other length regrows the array to n slots, new
  // slots null; shrinking keeps the block and clears the dropped slots
  // without freeing their blocks (the user has taken or freed them).
  void SetLength(int32_t n) {
    if (n == 0) {
      if (m_pArray != nullptr) {
        for (int32_t i = 0; i < m_Length; ++i) {
          void* const item = const_cast<void*>(static_cast<const void*>(m_pArray[i]));
          if (item == nullptr) continue;
          m_pArray[i] = nullptr;
          if (MemoryManager::IsAllocated(item)) MemoryManager::Free(item);
        }
        MemoryManager::Free(m_pArray);
        m_pArray = nullptr;
      }
      m_Length = 0;
      return;
    }
    if (n == m_Length) return;
    MemoryManager::ResizeArray(&m_pArray, m_Length, n, __FILE__, __LINE__);
    m_Length = n;
  }

  void Clear() { SetLength(0); }

  // Element i, null outside 0 .. m_Length - 1.
  T* Get(int32_t i) const { return (i >= 0 && i < m_Length) ? m_pArray[i] : nullptr; }

  // Stores item in slot i; an index outside the array changes nothing.
  void Set(int32_t i, T* item) {
    if (i >= 0 && i < m_Length) m_pArray[i] = item;
  }
};
