// A doubly linked list of object pointers. New values go after the last node,
// so a walk from m_pFirst along m_pNext visits them in the order they were
// added. Nodes come from the memory manager; no locking.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Memory/MemoryManager.h"

template <typename T>
struct SLinkedListNode {
  SLinkedListNode* m_pNext;
  SLinkedListNode* m_pPrev;
  T* m_pValue;
};

template <typename T>
class SLinkedList {
 public:
  SLinkedListNode<T>* m_pFirst = nullptr;
  SLinkedListNode<T>* m_pLast = nullptr;
  int32_t m_Count = 0;

  SLinkedList() = default;
  // Frees the nodes; the values belong to whoever added them.
  ~SLinkedList() { Clear(); }

  SLinkedList(const SLinkedList&) = delete;
  SLinkedList& operator=(const SLinkedList&) = delete;

  void Add(T* value) {
    auto* node = static_cast<SLinkedListNode<T>*>(
        MemoryManager::Alloc(sizeof(SLinkedListNode<T>), __FILE__, __LINE__, MemoryFill::Zero));
    node->m_pValue = value;
    ++m_Count;
    if (m_pLast == nullptr) {
      m_pFirst = node;
    } else {
      node->m_pPrev = m_pLast;
      m_pLast->m_pNext = node;
    }
    m_pLast = node;
  }

  // Unlinks and frees the first node holding value (the value is untouched).
  // 1 when one was found, else 0.
  int Remove(T* value) {
    SLinkedListNode<T>* node = m_pFirst;
    while (node != nullptr && node->m_pValue != value) node = node->m_pNext;
    if (node == nullptr) return 0;
    if (node->m_pPrev != nullptr) {
      node->m_pPrev->m_pNext = node->m_pNext;
    } else {
      m_pFirst = node->m_pNext;
    }
    if (node->m_pNext != nullptr) {
      node->m_pNext->m_pPrev = node->m_pPrev;
    } else {
      m_pLast = node->m_pPrev;
    }
    MemoryManager::Free(node);
    --m_Count;
    return 1;
  }

  // Frees every node; the values are left alone.
  void Clear() { Empty(false); }

  // Destroys every value object, then frees its node.
  void ClearDelete() { Empty(true); }

 private:
  void Empty(bool destroyValues) {
    SLinkedListNode<T>* node = m_pFirst;
    // Detached first, so a value's destructor never walks nodes being freed.
    m_pFirst = nullptr;
    m_pLast = nullptr;
    m_Count = 0;
    while (node != nullptr) {
      SLinkedListNode<T>* const next = node->m_pNext;
      if constexpr (!std::is_void_v<T>) {
        if (destroyValues) delete node->m_pValue;
      }
      MemoryManager::Free(node);
      node = next;
    }
  }
};
