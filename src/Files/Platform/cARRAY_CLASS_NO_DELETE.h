// A growable array of borrowed objects: the array holds pointers that others
// own, so emptying it only clears the slots. Slots past what the user has
// filled hold null. Storage comes from the memory manager; no locking.
#pragma once

#include <cstdint>
#include <cstring>

#include "Platform/MemoryManager.h"

template <typename T>
class cARRAY_CLASS_NO_DELETE {
 public:
  int32_t m_Length = 0;  // usable slots
  T** m_pArray = nullptr;

  cARRAY_CLASS_NO_DELETE() = default;
  ~cARRAY_CLASS_NO_DELETE() { SetLength(0); }

  cARRAY_CLASS_NO_DELETE(const cARRAY_CLASS_NO_DELETE&) = delete;
  cARRAY_CLASS_NO_DELETE& operator=(const cARRAY_CLASS_NO_DELETE&) = delete;

  // 0 clears every slot and frees the array (no object is destroyed). Any
  // other length regrows the array to n slots, new slots null; shrinking
  // keeps the block and clears the dropped slots.
  void SetLength(int32_t n) {
    if (n == 0) {
      if (m_pArray != nullptr) {
        std::memset(static_cast<void*>(m_pArray), 0, size_t(m_Length) * sizeof(T*));
        MemoryManager::Free(m_pArray);
        m_pArray = nullptr;
      }
      m_Length = 0;
      return;
    }
    if (n == m_Length) return;
    MemoryManager::Resize(&m_pArray, SlotBytes(n), __FILE__, __LINE__);
    if (n < m_Length) {
      std::memset(static_cast<void*>(m_pArray + n), 0, size_t(m_Length - n) * sizeof(T*));
    }
    m_Length = n;
  }

  // Element i, null outside 0 .. m_Length - 1.
  T* Get(int32_t i) const { return (i >= 0 && i < m_Length) ? m_pArray[i] : nullptr; }

  // Stores item in slot i; an index outside the array changes nothing.
  void Set(int32_t i, T* item) {
    if (i >= 0 && i < m_Length) m_pArray[i] = item;
  }

 private:
  // Bytes for n slots; a count no block can hold (or a negative one) gives a
  // size the memory manager refuses with a stop rather than a short block.
  static uint32_t SlotBytes(int32_t n) {
    const uint64_t bytes = uint64_t(int64_t(n)) * sizeof(T*);
    return (n < 0 || bytes > 0x7FFFFFFFu) ? 0xFFFFFFFFu : uint32_t(bytes);
  }
};
