// CDS_Queue: first in, first out with a moving head inside one storage array
// (ds_queue). The queue holds positions head to tail - 1; positions below head
// keep the values already taken out until they are overwritten. When the head
// passes 16 and half the tail, the rest moves down to position 0.
#pragma once

#include <cstdint>

#include "Files/Support/DS/Support_Data_Structures.h"

class CDS_Queue : public DS_Object {
 public:
  // The version word that begins the text form.
  static constexpr int32_t kTextVersion = 201;
  int32_t m_Tail;      // position after the last value
  int32_t m_Head;      // position of the front value
  int32_t m_Capacity;
  RValue* m_pItems;    // memory-manager block

  CDS_Queue();
  virtual ~CDS_Queue();
  CDS_Queue(const CDS_Queue&) = delete;
  CDS_Queue& operator=(const CDS_Queue&) = delete;

  // Grows by 16 slots when full; nothing when the storage cannot grow.
  void Enqueue(const RValue* value);
  // The slot of the value taken (still valid after compaction), or null when empty.
  RValue* Dequeue();
  RValue* Head() const;
  RValue* Tail() const;
  int32_t Size() const { return m_Tail - m_Head; }
  int Empty() const { return m_Head == m_Tail ? 1 : 0; }
  void Clear();
  // Copies the whole storage, values already taken out included.
  void Assign(const CDS_Queue* source);

  // Text form 201: tail, head, capacity and every storage slot.
  char* WriteText() const;
  bool ReadText(const char* text, bool legacy);
};

// The queue of other subsystems (purchases), by pool index; a negative or
// unknown index does nothing (and DS_Queue_Size gives 0).
int32_t DS_Queue_Create();
// n pairs follow: (double real, const char* text or null); a text makes the
// value a string, else the real is the value.
void DS_Queue_Enqueue(int32_t index, int n, ...);
// The front value into value (which must hold no payload); real 0 when empty.
void DS_Queue_Dequeue(int32_t index, RValue* value);
void DS_Queue_Clear(int32_t index);
int32_t DS_Queue_Size(int32_t index);
