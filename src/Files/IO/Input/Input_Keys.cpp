#include "Files/IO/Input/Input_Keys.h"

#include "Files/IO/Input/Input_Pointer.h"
#include "Memory/MemoryManager.h"

namespace {

struct KeyEventNode {
  int32_t kind;
  int32_t source;
  int32_t key;
  KeyEventNode* pNext;
};

// Under the input mutex.
KeyEventNode* g_pHead = nullptr;
KeyEventNode* g_pTail = nullptr;
KeyEventNode* g_pPool = nullptr;
int32_t g_Count = 0;

}  // namespace

void IO_QueueKeyEvent(int32_t kind, int32_t source, int32_t key) {
  Direct3DBackground_LockInput();
  KeyEventNode* node = g_pPool;
  if (node != nullptr) {
    g_pPool = node->pNext;
  } else {
    node = static_cast<KeyEventNode*>(MemoryManager::Alloc(sizeof(KeyEventNode), __FILE__, __LINE__, MemoryFill::Zero));
  }
  node->kind = kind;
  node->source = source;
  node->key = key;
  node->pNext = nullptr;
  if (g_pTail != nullptr) {
    g_pTail->pNext = node;
  } else {
    g_pHead = node;
  }
  g_pTail = node;
  g_Count++;
  Direct3DBackground_UnlockInput();
}

void IO_TakeKeyEvents(KeyEventHandler handler, void* context) {
  Direct3DBackground_LockInput();
  KeyEventNode* node = g_pHead;
  while (node != nullptr) {
    KeyEventNode* next = node->pNext;
    if (handler != nullptr) handler(node->kind, node->source, node->key, context);
    node->pNext = g_pPool;
    g_pPool = node;
    node = next;
  }
  g_pHead = g_pTail = nullptr;
  g_Count = 0;
  Direct3DBackground_UnlockInput();
}

int32_t IO_KeyEventCount() {
  Direct3DBackground_LockInput();
  const int32_t count = g_Count;
  Direct3DBackground_UnlockInput();
  return count;
}

void IO_FreeKeyEvents() {
  IO_TakeKeyEvents(nullptr, nullptr);
  Direct3DBackground_LockInput();
  while (g_pPool != nullptr) {
    KeyEventNode* next = g_pPool->pNext;
    MemoryManager::Free(g_pPool);
    g_pPool = next;
  }
  Direct3DBackground_UnlockInput();
}
