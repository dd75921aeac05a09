/*
 * Keeps values in one array where the count doubles as the next push position. Push and Pop touch
 * single slots, while copying and the text form go through the shared slot-array helpers.
 */
#include "Files/Support/DS/DS_Stack.h"

#include "Files/Base/MemoryStream.h"

CDS_Stack::CDS_Stack() : m_Count(0), m_Capacity(0), m_pItems(nullptr) {}

CDS_Stack::~CDS_Stack() {
  DS_FreeSlots(m_pItems);
  m_pItems = nullptr;
}

void CDS_Stack::Push(const RValue* value) {
  if (m_Count >= m_Capacity) {
    const int64_t slots = int64_t(m_Count) + 16;
    if (!DS_GrowSlots(&m_pItems, slots)) return;
    m_Capacity = int32_t(slots);
  }
  DS_SlotCopy(&m_pItems[m_Count], value);
  ++m_Count;
}

RValue* CDS_Stack::Pop() {
  if (m_Count <= 0) return nullptr;
  --m_Count;
  // The slot still owns the popped value, so the pointer serves only until the next Push, which
  // writes to this same position.
  return &m_pItems[m_Count];
}

RValue* CDS_Stack::Top() const { return m_Count > 0 ? &m_pItems[m_Count - 1] : nullptr; }

void CDS_Stack::Clear() {
  // The whole block is released: slots past the capacity may hold values of
  // an earlier, larger copy.
  DS_ReleaseSlots(m_pItems, 0);
  m_Count = 0;
  m_Capacity = 0;
}

void CDS_Stack::Assign(const CDS_Stack* source) {
  if (source == this) return;
  DS_AssignSlots(&m_pItems, &m_Count, &m_Capacity, source->m_pItems, source->m_Count, source->m_Capacity);
}

char* CDS_Stack::WriteText() const { return DS_WriteSlotsText(kTextVersion, m_pItems, m_Count); }

bool CDS_Stack::ReadText(const char* text, bool legacy) {
  // Read in full before anything of the structure changes.
  RValue* items = nullptr;
  int32_t count = 0;
  if (!DS_ReadSlotsText(text, kTextVersion, legacy, &items, &count)) return false;
  DS_FreeSlots(m_pItems);
  m_pItems = items;
  m_Count = count;
  // The new block was sized for the count alone, so the next Push grows it: 5 values read lead to
  // 21 slots.
  m_Capacity = count;
  return true;
}
