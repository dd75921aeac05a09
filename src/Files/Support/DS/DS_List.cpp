/*
 * Keeps a growable array of values behind the list, where the first m_Count slots are live and
 * m_Capacity is how many are allocated. Writes of single items go through GrowFor when they may
 * need room, then DS_SlotCopy, then StoreMarked, which claims a nested structure under this list's
 * serial. Clearing hands the same serial to a DS_NestedReleaser, so claim and release agree on the
 * owner. Writes that find no room leave the list unchanged.
 */
#include "Files/Support/DS/DS_List.h"

#include <cstring>

#include "Files/Base/MemoryStream.h"
#include "Files/Support/Support_Random.h"
#include "Memory/MemoryManager.h"

CDS_List::CDS_List()
    : m_Count(0),
      m_Capacity(0),
      m_pItems(nullptr),
      m_Serial(DS_NewSerial()),
      m_OwnerSerial(0),
      m_Busy(false) {}

CDS_List::~CDS_List() {
  Clear();
  DS_FreeSlots(m_pItems);
  m_pItems = nullptr;
}

// Makes room for count values: the storage becomes count + step slots when
// count reaches the capacity.
bool CDS_List::GrowFor(int64_t count, int64_t step) {
  // Strictly less: success means slot number count itself exists, so Add may write at m_Count
  // without another check.
  if (count < m_Capacity) return true;
  int64_t slots = count + step;
  if (slots > DS_MAX_SLOTS) slots = DS_MAX_SLOTS;
  // At the DS_MAX_SLOTS cap no slot beyond count can be had.
  if (slots <= count) return false;
  if (!DS_GrowSlots(&m_pItems, slots)) return false;
  m_Capacity = int32_t(slots);
  return true;
}

void CDS_List::StoreMarked(RValue* slot) { DS_ClaimNested(slot, m_Serial); }

void CDS_List::Add(const RValue* value) {
  // Growth is an eighth of the capacity but at least 16 slots: a full list of 16 goes to 32, one
  // of 144 to 162.
  const int32_t step = m_Capacity / 8 > 16 ? m_Capacity / 8 : 16;
  if (!GrowFor(m_Count, step)) return;
  DS_SlotCopy(&m_pItems[m_Count], value);
  StoreMarked(&m_pItems[m_Count]);
  ++m_Count;
}

void CDS_List::Insert(int32_t position, const RValue* value) {
  if (position < 0 || position > m_Count) return;
  if (!GrowFor(m_Count, 16)) return;
  std::memmove(&m_pItems[position + 1], &m_pItems[position],
               size_t(m_Count - position) * sizeof(RValue));
  // After the move this slot still has the bits of the item now one place higher. They are wiped,
  // not released, so the copy does not take them for a value of its own.
  std::memset(&m_pItems[position], 0, sizeof(RValue));
  DS_SlotCopy(&m_pItems[position], value);
  StoreMarked(&m_pItems[position]);
  ++m_Count;
}

void CDS_List::Replace(int32_t position, const RValue* value) {
  if (position < 0 || position >= m_Count) return;
  DS_SlotCopy(&m_pItems[position], value);
  StoreMarked(&m_pItems[position]);
}

void CDS_List::SetAt(int32_t position, const RValue* value, RValue* previous) {
  if (position < 0) return;
  // The count may rise to position + 1 only when the storage can follow.
  const int64_t count = position >= m_Count ? int64_t(position) + 1 : m_Count;
  if (!GrowFor(count, 16)) return;
  m_Count = int32_t(count);
  // Must come before the copy below, which overwrites the old value.
  if (previous != nullptr) DS_CopyOut(previous, &m_pItems[position]);
  DS_SlotCopy(&m_pItems[position], value);
  StoreMarked(&m_pItems[position]);
}

void CDS_List::Delete(int32_t position) {
  if (position < 0 || position >= m_Count) return;
  DS_SlotFree(&m_pItems[position]);
  std::memmove(&m_pItems[position], &m_pItems[position + 1],
               size_t(m_Count - position - 1) * sizeof(RValue));
  // The last slot still duplicates the item moved down, so it is reset to real 0 without a
  // release. SetAt beyond the end can later bring it back into the list unwritten.
  RValue* const last = &m_pItems[m_Count - 1];
  last->v64 = 0;
  last->kind = VALUE_REAL;
  --m_Count;
}

RValue* CDS_List::GetItem(int32_t position) const {
  if (position < 0 || position >= m_Count) return nullptr;
  return &m_pItems[position];
}

int32_t CDS_List::FindIndex(const RValue* value) const {
  for (int32_t i = 0; i < m_Count; ++i) {
    if (DS_ValuesEqual(&m_pItems[i], value)) return i;
  }
  return -1;
}

RValue* CDS_List::Mark(int32_t position, uint32_t mark) {
  RValue* const slot = GetItem(position);
  if (slot == nullptr) return nullptr;
  slot->kind |= mark;
  // The mark has to be on the slot first, since the claim sees only the slot and the serial.
  StoreMarked(slot);
  return slot;
}

// Insertion sort by swapping neighbours. Ascending stops at an equal item, so ties keep their
// order; descending stops only at a greater one, so ties end up reversed.
void CDS_List::Sort(bool ascending) {
  for (int32_t i = 1; i < m_Count; ++i) {
    for (int32_t j = i; j >= 1; --j) {
      const bool greater = DS_CompareValues(&m_pItems[j - 1], &m_pItems[j]) == 1;
      if (greater != ascending) break;
      RValue t = m_pItems[j - 1];
      m_pItems[j - 1] = m_pItems[j];
      m_pItems[j] = t;
    }
  }
}

void CDS_List::Shuffle() {
  // An empty list makes no draws, so Random_Int is not called with 0.
  const int64_t draws = int64_t(m_Count) * 8;
  for (int64_t n = 0; n < draws; ++n) {
    const int32_t p1 = Random_Int(m_Count);
    const int32_t p2 = Random_Int(m_Count);
    RValue t = m_pItems[p1];
    m_pItems[p1] = m_pItems[p2];
    m_pItems[p2] = t;
  }
}

void CDS_List::ReleaseValues(DS_NestedReleaser* releaser) {
  for (int32_t i = 0; i < m_Count; ++i) {
    RValue* const slot = &m_pItems[i];
    // Collect needs the marks in the upper half of kind, so they are stripped only afterwards.
    releaser->Collect(slot, m_Serial);
    slot->kind &= 0x0000FFFFu;
    DS_SlotFree(slot);
  }
  m_Count = 0;
}

void CDS_List::Clear() {
  // Busy while the nested structures go, so a cycle that leads back here
  // does not destroy this list in the middle of its own clear.
  const bool wasBusy = m_Busy;
  m_Busy = true;
  DS_NestedReleaser releaser;
  ReleaseValues(&releaser);
  // Runs once the list is already empty; its storage stays allocated for reuse.
  releaser.Run();
  m_Busy = wasBusy;
}

void CDS_List::Assign(const CDS_List* source) {
  if (source == this) return;
  DS_AssignSlots(&m_pItems, &m_Count, &m_Capacity, source->m_pItems, source->m_Count, source->m_Capacity);
}

char* CDS_List::WriteText() const { return DS_WriteSlotsText(kTextVersion, m_pItems, m_Count); }

bool CDS_List::ReadText(const char* text, bool legacy) {
  // Read in full before anything of the structure changes.
  RValue* items = nullptr;
  int32_t count = 0;
  if (!DS_ReadSlotsText(text, kTextVersion, legacy, &items, &count)) return false;
  // Clear walks the old slots, so it must precede their release.
  Clear();
  DS_FreeSlots(m_pItems);
  m_pItems = items;
  m_Count = count;
  m_Capacity = count;
  return true;
}
