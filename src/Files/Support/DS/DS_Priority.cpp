/*
 * Keeps values and priorities in two parallel, unsorted arrays, where the same index in both makes
 * a pair. Adding appends a pair, and every search scans from the front. Removal fills the gap with
 * the last pair, so the order of addition is lost after a deletion. Any change to one array must
 * be made to the other at the same index.
 */
#include "Files/Support/DS/DS_Priority.h"

#include "Files/Base/MemoryStream.h"

namespace {


}  // namespace

CDS_Priority::CDS_Priority()
    : m_Count(0), m_ValueCapacity(0), m_pValues(nullptr), m_PriorityCapacity(0), m_pPriorities(nullptr) {}

CDS_Priority::~CDS_Priority() { Clear(); }

void CDS_Priority::Add(const RValue* value, const RValue* priority) {
  // Both arrays grow together to 16 slots past the count, so a full 16 becomes 32. Beyond
  // DS_MAX_SLOTS the pair is dropped without notice.
  if (m_Count >= m_ValueCapacity || m_Count >= m_PriorityCapacity) {
    const int64_t slots = int64_t(m_Count) + 16;
    if (slots > DS_MAX_SLOTS) return;
    DS_GrowSlots(&m_pValues, slots);
    DS_GrowSlots(&m_pPriorities, slots);
    m_ValueCapacity = int32_t(slots);
    m_PriorityCapacity = int32_t(slots);
  }
  DS_SlotCopy(&m_pValues[m_Count], value);
  DS_SlotCopy(&m_pPriorities[m_Count], priority);
  ++m_Count;
}

// Wanted is the comparison result that makes a candidate replace the best so far: 1 finds the
// maximum, -1 the minimum. Equal priorities do not replace it, so the lowest index wins: 5, 9, 9
// with 1 gives index 1.
int32_t CDS_Priority::Best(int wanted) const {
  if (m_Count <= 0) return -1;
  int32_t best = 0;
  for (int32_t i = 1; i < m_Count; ++i) {
    if (DS_CompareValues(&m_pPriorities[i], &m_pPriorities[best]) == wanted) best = i;
  }
  return best;
}

const RValue* CDS_Priority::FindMax() const {
  const int32_t best = Best(1);
  return best >= 0 ? &m_pValues[best] : nullptr;
}

const RValue* CDS_Priority::FindMin() const {
  const int32_t best = Best(-1);
  return best >= 0 ? &m_pValues[best] : nullptr;
}

// On an empty queue out is left as the real 0.
void CDS_Priority::DeleteBest(int wanted, RValue* out) {
  RValue_SetReal(out, 0.0);
  const int32_t best = Best(wanted);
  if (best < 0) return;
  // The value moves out whole (marks cleared), so nothing of it stays behind.
  *out = m_pValues[best];
  out->kind &= VALUE_KIND_MASK;
  // Freed first, because the plain assignment below overwrites the slot without releasing what it
  // held.
  DS_SlotFree(&m_pPriorities[best]);
  const int32_t last = m_Count - 1;
  if (best != last) {
    m_pValues[best] = m_pValues[last];
    m_pPriorities[best] = m_pPriorities[last];
  }
  // The last pair was moved, not copied, so its old slots must be reset, or a payload would have
  // two owners. When the best pair is itself the last, this is what makes the slot let go of the
  // value now in out.
  m_pValues[last].v64 = 0;
  m_pValues[last].kind = VALUE_REAL;
  m_pPriorities[last].v64 = 0;
  m_pPriorities[last].kind = VALUE_REAL;
  --m_Count;
}

void CDS_Priority::DeleteMax(RValue* out) { DeleteBest(1, out); }
void CDS_Priority::DeleteMin(RValue* out) { DeleteBest(-1, out); }

const RValue* CDS_Priority::FindPriority(const RValue* value) const {
  for (int32_t i = 0; i < m_Count; ++i) {
    if (DS_ValuesEqual(&m_pValues[i], value)) return &m_pPriorities[i];
  }
  return nullptr;
}

// Removes only the first pair with an equal value; further duplicates stay.
void CDS_Priority::DeleteValue(const RValue* value) {
  for (int32_t i = 0; i < m_Count; ++i) {
    if (DS_CompareValues(&m_pValues[i], value) != 0) continue;
    const int32_t last = m_Count - 1;
    DS_SlotFree(&m_pValues[i]);
    DS_SlotFree(&m_pPriorities[i]);
    // These are slot copies, not moves as in DeleteBest, so the slot past the new count keeps its
    // contents.
    DS_SlotCopy(&m_pValues[i], &m_pValues[last]);
    DS_SlotCopy(&m_pPriorities[i], &m_pPriorities[last]);
    --m_Count;
    return;
  }
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority) {
  for (int32_t i = 0; i < m_Count; ++i) {
    if (DS_CompareValues(&m_pValues[i], value) == 0) {
      DS_SlotCopy(&m_pPriorities[i], priority);
      return;
    }
  }
}

void CDS_Priority::Clear() {
  DS_FreeSlots(m_pValues);
  DS_FreeSlots(m_pPriorities);
  m_pValues = nullptr;
  m_pPriorities = nullptr;
  m_Count = 0;
  m_ValueCapacity = 0;
  m_PriorityCapacity = 0;
}

// Slots are copied up to the source's capacity, not just its count. Count and capacities are set
// last, so they keep their old values if a growth fails.
void CDS_Priority::Assign(const CDS_Priority* source) {
  if (source == this) return;
  if (!DS_GrowSlots(&m_pValues, source->m_ValueCapacity)) return;
  if (!DS_GrowSlots(&m_pPriorities, source->m_PriorityCapacity)) return;
  DS_ReleaseSlots(m_pValues, source->m_ValueCapacity);
  DS_ReleaseSlots(m_pPriorities, source->m_PriorityCapacity);
  for (int32_t i = 0; i < source->m_ValueCapacity; ++i) DS_SlotCopy(&m_pValues[i], &source->m_pValues[i]);
  for (int32_t i = 0; i < source->m_PriorityCapacity; ++i) {
    DS_SlotCopy(&m_pPriorities[i], &source->m_pPriorities[i]);
  }
  m_Count = source->m_Count;
  m_ValueCapacity = source->m_ValueCapacity;
  m_PriorityCapacity = source->m_PriorityCapacity;
}

char* CDS_Priority::WriteText() const {
  MemoryStream stream(0);
  stream.WriteInteger(kTextVersion);
  stream.WriteInteger(m_Count);
  // All priorities come before all values, and ReadText relies on that order.
  for (int32_t i = 0; i < m_Count; ++i) DS_WriteValue(&stream, &m_pPriorities[i]);
  for (int32_t i = 0; i < m_Count; ++i) DS_WriteValue(&stream, &m_pValues[i]);
  return DS_StreamToText(&stream);
}

// Reads into fresh arrays and swaps them in only after the whole text was accepted, so a refusal
// leaves the queue unchanged.
bool CDS_Priority::ReadText(const char* text, bool legacy) {
  DS_TextReader in(legacy);
  if (!in.Open(text, kTextVersion)) return false;
  int32_t count = 0;
  if (!in.ReadCount(&count)) return false;
  RValue* values = nullptr;
  RValue* priorities = nullptr;
  bool ok = DS_GrowSlots(&values, count) && DS_GrowSlots(&priorities, count);
  for (int32_t i = 0; ok && i < count && !in.AtEnd(); ++i) ok = in.ReadValue(&priorities[i]);
  for (int32_t i = 0; ok && i < count && !in.AtEnd(); ++i) ok = in.ReadValue(&values[i]);
  // Data left over after the last value makes the text invalid.
  ok = ok && in.AtEnd();
  if (!ok) {
    DS_FreeSlots(values);
    DS_FreeSlots(priorities);
    return false;
  }
  // Frees the old arrays before the new ones are taken over; the queue then owns them at a
  // capacity equal to the count, so the next Add grows.
  Clear();
  m_pValues = values;
  m_pPriorities = priorities;
  m_Count = count;
  m_ValueCapacity = count;
  m_PriorityCapacity = count;
  return true;
}
