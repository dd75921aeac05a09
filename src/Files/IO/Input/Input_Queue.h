// The queue that carries a host thread's input reports (keys, gamepads) to the
// game step on the render thread. Reports are appended at the tail and taken
// in the order they came, all under the input mutex; the queue has no bound.
// Spent nodes go to a pool and are reused before new ones are allocated.
#pragma once

#include <cstdint>

#include "Files/IO/Input/Input_Pointer.h"
#include "Memory/MemoryManager.h"

template <typename Event>
class InputQueue {
 public:
  // Appends a report (any thread). fill(Event&) writes it under the mutex, into
  // a pooled node as its last use left it or into a new zeroed one.
  template <typename Fill>
  void Push(Fill&& fill) {
    Direct3DBackground_LockInput();
    Node* node = m_pPool;
    if (node != nullptr) {
      m_pPool = node->pNext;
    } else {
      node = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), __FILE__, __LINE__, MemoryFill::Zero));
    }
    fill(node->event);
    node->pNext = nullptr;
    if (m_pTail != nullptr) {
      m_pTail->pNext = node;
    } else {
      m_pHead = node;
    }
    m_pTail = node;
    m_count++;
    Direct3DBackground_UnlockInput();
  }

  // Hands every report, in queue order, to take(const Event&) and empties the
  // queue (render thread). take runs under the mutex: it must not queue.
  template <typename Take>
  void TakeAll(Take&& take) {
    Direct3DBackground_LockInput();
    Node* node = m_pHead;
    while (node != nullptr) {
      Node* next = node->pNext;
      take(static_cast<const Event&>(node->event));
      node->pNext = m_pPool;
      m_pPool = node;
      node = next;
    }
    m_pHead = m_pTail = nullptr;
    m_count = 0;
    Direct3DBackground_UnlockInput();
  }

  // The number of reports waiting.
  int32_t Count() {
    Direct3DBackground_LockInput();
    const int32_t count = m_count;
    Direct3DBackground_UnlockInput();
    return count;
  }

  // Drops the waiting reports and frees every node (teardown).
  void Free() {
    TakeAll([](const Event&) {});
    Direct3DBackground_LockInput();
    while (m_pPool != nullptr) {
      Node* next = m_pPool->pNext;
      MemoryManager::Free(m_pPool);
      m_pPool = next;
    }
    Direct3DBackground_UnlockInput();
  }

 private:
  struct Node {
    Event event;
    Node* pNext;
  };
  // Under the input mutex.
  Node* m_pHead = nullptr;
  Node* m_pTail = nullptr;
  Node* m_pPool = nullptr;
  int32_t m_count = 0;
};
