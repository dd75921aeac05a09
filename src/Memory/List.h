// A growable array of pointers that holds each pointer at most once (the
// game step's pending lists, for instance). Starts with room for 32 and
// doubles when full. Storage comes from the memory manager; no locking.
#pragma once

#include <cstdint>

#include "Memory/MemoryManager.h"

template <typename T>
class List {
 public:
  static constexpr int32_t kStartCapacity = 32;

  T** m_pItems;
  int32_t m_Capacity;
  int32_t m_Count;

  List()
      : m_pItems(static_cast<T**>(
            MemoryManager::Alloc(kStartCapacity * sizeof(T*), __FILE__, __LINE__, MemoryFill::Zero))),
        m_Capacity(kStartCapacity),
        m_Count(0) {}

  ~List() {
    MemoryManager::Free(m_pItems);
    m_pItems = nullptr;
    m_Capacity = 0;
    m_Count = 0;
  }

  List(const List&) = delete;
  List& operator=(const List&) = delete;

  // Index of p in the list: its old index when already present (nothing is
  // added), else the index it was stored at.
  int32_t Add(T* p) {
    if (m_Count == m_Capacity) {
      const int32_t capacity = m_Capacity > 0 ? m_Capacity * 2 : kStartCapacity;
      MemoryManager::Resize(&m_pItems, uint32_t(capacity) * uint32_t(sizeof(T*)), __FILE__,
                            __LINE__);
      m_Capacity = capacity;
    }
    const int32_t at = Find(p);
    if (at >= 0) return at;
    m_pItems[m_Count] = p;
    return m_Count++;
  }

  // Index of p in the list, -1 when absent.
  int32_t Find(const T* p) const {
    for (int32_t i = 0; i < m_Count; ++i) {
      if (m_pItems[i] == p) return i;
    }
    return -1;
  }

  // Item i, null outside 0 .. count - 1.
  T* Get(int32_t i) const { return (i >= 0 && i < m_Count) ? m_pItems[i] : nullptr; }

  // Empties the list; the array is kept for reuse.
  void Clear() { m_Count = 0; }
};
