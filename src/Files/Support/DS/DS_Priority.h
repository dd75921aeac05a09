// CDS_Priority: values paired with priorities in an unsorted array, found and
// removed by least or greatest priority (ds_priority). Searches run from entry
// 0 upward; removing moves the last entry into the freed position.
#pragma once

#include <cstdint>

#include "Files/Support/DS/Support_Data_Structures.h"

class CDS_Priority : public DS_Object {
 public:
  // The version word that begins the text form.
  static constexpr int32_t kTextVersion = 501;
  int32_t m_Count;
  int32_t m_ValueCapacity;
  RValue* m_pValues;          // memory-manager block
  int32_t m_PriorityCapacity;
  RValue* m_pPriorities;      // memory-manager block; entry i is (values[i], priorities[i])

  CDS_Priority();
  virtual ~CDS_Priority();
  CDS_Priority(const CDS_Priority&) = delete;
  CDS_Priority& operator=(const CDS_Priority&) = delete;

  void Add(const RValue* value, const RValue* priority);
  // Value of the entry of greatest / least priority (the earliest of ties), or null.
  const RValue* FindMax() const;
  const RValue* FindMin() const;
  // Moves that entry's value into out (which must hold no payload; real 0
  // when empty) and removes the entry.
  void DeleteMax(RValue* out);
  void DeleteMin(RValue* out);
  // Priority of the first entry whose value is equal by DS equality, or null.
  const RValue* FindPriority(const RValue* value) const;
  // The first entry whose value compares equal is removed / gets the priority.
  void DeleteValue(const RValue* value);
  void ChangePriority(const RValue* value, const RValue* priority);
  int Empty() const { return m_Count == 0 ? 1 : 0; }
  int32_t Size() const { return m_Count; }
  void Clear();
  void Assign(const CDS_Priority* source);

  // Text form 501: count, the priorities, then the values.
  char* WriteText() const;
  bool ReadText(const char* text, bool legacy);

 private:
  int32_t Best(int wanted) const;  // index of the best entry (wanted 1 max, -1 min), -1 when empty
  void DeleteBest(int wanted, RValue* out);
};
