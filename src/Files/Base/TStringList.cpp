#include "Files/Base/TStringList.h"

#include "Memory/MemoryManager.h"

void TStringList::Add(uint16_t* line) {
  auto* node = static_cast<TStringListNode*>(
      MemoryManager::Alloc(sizeof(TStringListNode), __FILE__, __LINE__, MemoryFill::Zero));
  node->m_pLine = line;
  ++m_Count;
  if (m_pLast == nullptr) {
    m_pFirst = node;
  } else {
    m_pLast->m_pNext = node;
  }
  m_pLast = node;
}

void TStringList::Clear() {
  TStringListNode* node = m_pFirst;
  while (node != nullptr) {
    TStringListNode* const next = node->m_pNext;
    MemoryManager::Free(node);
    node = next;
  }
  // The last node goes with the others: a list refilled after clearing must
  // not link its first line behind a freed node.
  m_pFirst = nullptr;
  m_pLast = nullptr;
  m_Count = 0;
  MemoryManager::Free(m_pText);
  m_pText = nullptr;
}
