// CDS_Stack: last in, first out (ds_stack). The top is at position count - 1;
// a popped slot keeps its value until a push overwrites it.
#pragma once

#include <cstdint>

#include "Files/Support/DS/Support_Data_Structures.h"

class CDS_Stack : public DS_Object {
 public:
  // The version word that begins the text form.
  static constexpr int32_t kTextVersion = 101;
  int32_t m_Count;
  int32_t m_Capacity;
  RValue* m_pItems;  // memory-manager block

  CDS_Stack();
  virtual ~CDS_Stack();
  CDS_Stack(const CDS_Stack&) = delete;
  CDS_Stack& operator=(const CDS_Stack&) = delete;

  // Grows by 16 slots when full; nothing when the storage cannot grow.
  void Push(const RValue* value);
  // The top slot (count lowered), or null when empty.
  RValue* Pop();
  RValue* Top() const;
  int Empty() const { return m_Count == 0 ? 1 : 0; }
  int32_t Size() const { return m_Count; }
  // Every slot released; count and capacity 0, the block kept for reuse.
  void Clear();
  void Assign(const CDS_Stack* source);

  // Text form 101, bottom first.
  char* WriteText() const;
  bool ReadText(const char* text, bool legacy);
};
