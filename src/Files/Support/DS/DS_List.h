// CDS_List: a growable array of values at positions 0 to count - 1 (ds_list).
// A value may carry DS_MARK_LIST or DS_MARK_MAP, making the list the owner of
// the nested structure whose index it holds.
#pragma once

#include <cstdint>

#include "Files/Support/DS/Support_Data_Structures.h"

class CDS_List : public DS_Object {
 public:
  // The version word that begins the text form.
  static constexpr int32_t kTextVersion = 301;
  int32_t m_Count;     // values held
  int32_t m_Capacity;  // slots in m_pItems
  RValue* m_pItems;    // memory-manager block; slots past m_Count keep what they last held
  int64_t m_Serial;       // this list's own serial (ownership of nested structures)
  int64_t m_OwnerSerial;  // serial of the list or map that owns this one, 0 for none
  bool m_Busy;            // being cleared: not destroyed as a nested structure meanwhile

  CDS_List();
  virtual ~CDS_List();
  CDS_List(const CDS_List&) = delete;
  CDS_List& operator=(const CDS_List&) = delete;

  // Appends a slot copy (growth: an eighth of the capacity, at least 16 slots).
  void Add(const RValue* value);
  // 0 <= position <= count; anything else does nothing.
  void Insert(int32_t position, const RValue* value);
  // 0 <= position < count; anything else does nothing.
  void Replace(int32_t position, const RValue* value);
  // Any position >= 0, extending the list; previous (when given, holding no
  // payload) receives a copy of what the position held.
  void SetAt(int32_t position, const RValue* value, RValue* previous);
  // 0 <= position < count; a nested structure the value owns is kept.
  void Delete(int32_t position);
  // The slot at 0 <= position < count, else null.
  RValue* GetItem(int32_t position) const;
  // First position whose value is equal by DS equality, else -1.
  int32_t FindIndex(const RValue* value) const;
  // ORs the mark into the kind word at the position; a marked real claims the
  // nested structure. The slot, or null outside the list.
  RValue* Mark(int32_t position, uint32_t mark);
  // Insertion sort by DS_CompareValues.
  void Sort(bool ascending);
  void Shuffle();
  // Destroys the nested structures the list owns and empties it (storage kept).
  void Clear();
  // Copies count, capacity and every slot of source; marks travel with the
  // values but the nested structures stay owned by the source.
  void Assign(const CDS_List* source);
  int Empty() const { return m_Count == 0 ? 1 : 0; }
  int32_t Size() const { return m_Count; }

  // Text form 301 (a new hex text); reading refuses a text of another form or
  // a damaged one and then leaves the list as it was.
  char* WriteText() const;
  bool ReadText(const char* text, bool legacy);

  // Teardown step of DS_NestedReleaser: empties the list, handing its marked
  // values to the releaser.
  void ReleaseValues(DS_NestedReleaser* releaser);

 private:
  bool GrowFor(int64_t count, int64_t step);
  void StoreMarked(RValue* slot);
};
