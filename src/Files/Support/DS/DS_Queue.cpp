/*
 * Stores values in one growing array with a read position and a write position, so taking a value
 * advances an index instead of shifting the array. Taking does not release the slot, which is why
 * Dequeue can hand back a pointer into the array. The free functions at the end reach the same
 * objects through indices in g_DS.queues and pass values as copies, so their callers hold no slot
 * pointers.
 */
#include "Files/Support/DS/DS_Queue.h"

#include <cstdarg>

#include "Files/Base/MemoryStream.h"

CDS_Queue::CDS_Queue() : m_Tail(0), m_Head(0), m_Capacity(0), m_pItems(nullptr) {}

CDS_Queue::~CDS_Queue() {
  // Releases by block size, not by tail, so values already taken out are freed too.
  DS_FreeSlots(m_pItems);
  m_pItems = nullptr;
}

void CDS_Queue::Enqueue(const RValue* value) {
  if (m_Tail >= m_Capacity) {
    // Widened to 64 bits so that adding 16 cannot overflow before DS_GrowSlots checks the limit.
    const int64_t slots = int64_t(m_Tail) + 16;
    if (!DS_GrowSlots(&m_pItems, slots)) return;
    m_Capacity = int32_t(slots);
  }
  DS_SlotCopy(&m_pItems[m_Tail], value);
  ++m_Tail;
}

RValue* CDS_Queue::Dequeue() {
  if (m_Head >= m_Tail) return nullptr;
  RValue* const taken = &m_pItems[m_Head];
  ++m_Head;
  // Compaction: the rest moves down to 0. It never reaches the position of
  // the value just taken, since fewer values remain than the new head.
  if (m_Head > 16 && m_Head > m_Tail / 2) {
    // With tail 40 and a new head of 21, positions 21 to 39 move to 0 to 18, and the value just
    // taken stays untouched at 20.
    const int32_t remaining = m_Tail - m_Head;
    for (int32_t i = 0; i < remaining; ++i) DS_SlotCopy(&m_pItems[i], &m_pItems[m_Head + i]);
    m_Tail = remaining;
    m_Head = 0;
  }
  // The slot still owns the value: copy it before the next Enqueue, which may resize the block or
  // overwrite this position.
  return taken;
}

RValue* CDS_Queue::Head() const { return m_Head < m_Tail ? &m_pItems[m_Head] : nullptr; }

RValue* CDS_Queue::Tail() const { return m_Head < m_Tail ? &m_pItems[m_Tail - 1] : nullptr; }

void CDS_Queue::Clear() {
  DS_ReleaseSlots(m_pItems, 0);
  m_Head = 0;
  m_Tail = 0;
  // Capacity 0 sends the next Enqueue through DS_GrowSlots, although the block itself is kept.
  m_Capacity = 0;
}

void CDS_Queue::Assign(const CDS_Queue* source) {
  if (source == this) return;
  const int32_t capacity = source->m_Capacity;
  // Growing comes first, so a refused size leaves this queue as it was.
  if (!DS_GrowSlots(&m_pItems, capacity)) return;
  DS_ReleaseSlots(m_pItems, capacity);
  for (int32_t i = 0; i < capacity; ++i) DS_SlotCopy(&m_pItems[i], &source->m_pItems[i]);
  m_Head = source->m_Head;
  m_Tail = source->m_Tail;
  m_Capacity = capacity;
}

char* CDS_Queue::WriteText() const {
  MemoryStream stream(0);
  stream.WriteInteger(kTextVersion);
  stream.WriteInteger(m_Tail);
  stream.WriteInteger(m_Head);
  stream.WriteInteger(m_Capacity);
  for (int32_t i = 0; i < m_Capacity; ++i) DS_WriteValue(&stream, &m_pItems[i]);
  return DS_StreamToText(&stream);
}

bool CDS_Queue::ReadText(const char* text, bool legacy) {
  DS_TextReader in(legacy);
  if (!in.Open(text, kTextVersion)) return false;
  const int32_t tail = in.ReadInt();
  const int32_t head = in.ReadInt();
  int32_t capacity = 0;
  if (!in.ReadCount(&capacity)) return false;
  // The head and the tail must lie inside the storage, head first.
  if (head < 0 || head > tail || tail > capacity) return false;
  RValue* items = nullptr;
  if (!DS_GrowSlots(&items, capacity)) return false;
  for (int32_t i = 0; i < capacity && !in.AtEnd(); ++i) {
    if (!in.ReadValue(&items[i])) {
      DS_FreeSlots(items);
      return false;
    }
  }
  // Leftover bytes refuse the text, while one that ended early passes and its missing slots stay
  // real 0.
  if (!in.AtEnd()) {
    DS_FreeSlots(items);
    return false;
  }
  // The old storage goes only once the whole text is accepted, so a refused text changes nothing.
  DS_FreeSlots(m_pItems);
  m_pItems = items;
  m_Tail = tail;
  m_Head = head;
  m_Capacity = capacity;
  return true;
}

// ---------------------------------------------------------------------------
// The queue of other subsystems

int32_t DS_Queue_Create() {
  CDS_Queue* const queue = new CDS_Queue();
  const int32_t index = g_DS.queues.Store(queue);
  // A full pool did not take the object, so it is still owned here.
  if (index < 0) delete queue;
  return index;
}

void DS_Queue_Enqueue(int32_t index, int n, ...) {
  CDS_Queue* const queue = g_DS.queues.Get(index);
  va_list args;
  va_start(args, n);
  for (int i = 0; i < n; ++i) {
    const double real = va_arg(args, double);
    const char* const text = va_arg(args, const char*);
    if (queue == nullptr) continue;
    RValue v;
    v.flags = 0;
    if (text != nullptr) {
      RValue_SetString(&v, text);
    } else {
      RValue_SetReal(&v, real);
    }
    queue->Enqueue(&v);
    // The slot has its own copy by now, so the local string must be released.
    RValue_Free(&v);
  }
  va_end(args);
}

void DS_Queue_Dequeue(int32_t index, RValue* value) {
  RValue_SetReal(value, 0.0);
  CDS_Queue* const queue = g_DS.queues.Get(index);
  if (queue == nullptr) return;
  const RValue* const taken = queue->Dequeue();
  if (taken != nullptr) DS_CopyOut(value, taken);
}

void DS_Queue_Clear(int32_t index) {
  CDS_Queue* const queue = g_DS.queues.Get(index);
  if (queue != nullptr) queue->Clear();
}

int32_t DS_Queue_Size(int32_t index) {
  const CDS_Queue* const queue = g_DS.queues.Get(index);
  return queue != nullptr ? queue->Size() : 0;
}
