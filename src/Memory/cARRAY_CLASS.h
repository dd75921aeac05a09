// A growable array of owned objects: emptying it destroys every object still
// in it. Slots past what the user has filled hold null, and a null slot is the
// only mark of an object that is gone: whoever destroys an element on its own
// clears its slot first.
//
// Two ways of use share the class:
// - plain: SetLength gives the number of usable slots (m_Length), the user
//   fills them by index;
// - growing (collections with free-slot reuse): constructed with a capacity
//   and a grow step, filled by Add, which reuses the lowest null slot below
//   m_Used before it takes a new one; the capacity is m_Length.
// Storage comes from the memory manager; no locking.
#pragma once

#include <cstdint>

#include "Memory/MemoryManager.h"

template <typename T>
class cARRAY_CLASS {
 public:
  static constexpr int32_t kGrowStep = 8;

  int32_t m_Length = 0;  // usable slots (the capacity of the growing form)
  T** m_pArray = nullptr;
  int32_t m_Used = 0;  // growing form: slots handed out by Add
  int32_t m_GrowStep = kGrowStep;

  // Empty, no array: the start state of a global array.
  cARRAY_CLASS() = default;

  // Growing form: capacity zero-filled slots, none used yet.
  explicit cARRAY_CLASS(int32_t capacity, int32_t growStep = kGrowStep) : m_GrowStep(growStep) {
    if (capacity > 0) {
      m_pArray = static_cast<T**>(
          MemoryManager::Alloc(MemoryManager::ArrayBytes<T*>(capacity), __FILE__, __LINE__, MemoryFill::Zero));
      m_Length = capacity;
    }
  }

  ~cARRAY_CLASS() { SetLength(0); }

  cARRAY_CLASS(const cARRAY_CLASS&) = delete;
  cARRAY_CLASS& operator=(const cARRAY_CLASS&) = delete;

  void InitEmpty() {
    m_Length = 0;
    m_pArray = nullptr;
    m_Used = 0;
  }

  // 0 destroys every object still in the array (index order), frees the
  // array and leaves no array. Any other length regrows the array to n slots,
  // new slots null. Shrinking keeps the block and clears the dropped slots
  // without destroying their objects: a user that shrinks has moved or
  // destroyed them already (a slot shifted down leaves a copy behind).
  void SetLength(int32_t n) {
    if (n == m_Length) return;
    if (n == 0) {
      if (m_pArray != nullptr) {
        for (int32_t i = 0; i < m_Length; ++i) {
          T* const item = m_pArray[i];
          if (item == nullptr) continue;
          m_pArray[i] = nullptr;
          delete item;
        }
        MemoryManager::Free(m_pArray);
        m_pArray = nullptr;
      }
      m_Length = 0;
      m_Used = 0;
      return;
    }
    MemoryManager::ResizeArray(&m_pArray, m_Length, n, __FILE__, __LINE__);
    if (m_Used > n) m_Used = n;
    m_Length = n;
  }

  void Free() { SetLength(0); }

  // Growing form: stores item in the lowest null slot below m_Used, else in
  // slot m_Used (the array grown by the grow step when full). Its index.
  int32_t Add(T* item) {
    for (int32_t i = 0; i < m_Used; ++i) {
      if (m_pArray[i] == nullptr) {
        m_pArray[i] = item;
        return i;
      }
    }
    if (m_Used >= m_Length) {
      const int32_t capacity = m_Length + (m_GrowStep > 0 ? m_GrowStep : kGrowStep);
      MemoryManager::ResizeArray(&m_pArray, m_Length, capacity, __FILE__, __LINE__);
      m_Length = capacity;
    }
    m_pArray[m_Used] = item;
    return m_Used++;
  }

  // Element i, null outside 0 .. m_Length - 1.
  T* Get(int32_t i) const { return (i >= 0 && i < m_Length) ? m_pArray[i] : nullptr; }

  // Stores item in slot i; an index outside the array changes nothing.
  void Set(int32_t i, T* item) {
    if (i >= 0 && i < m_Length) m_pArray[i] = item;
  }
};
