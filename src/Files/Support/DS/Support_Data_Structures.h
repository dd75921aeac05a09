// What the six data structures of game code share: the pools that turn an
// index into a structure, the rule that reads an index argument, value
// comparison and equality with DS_Epsilon, how values are copied into and out
// of structure slots, the marks by which a list or map owns a nested list or
// map, and the value encoding of the hexadecimal text forms.
//
// Game code names a structure by (kind, index), never by a pointer. Indices are
// per kind and are reused lowest first; the pools never shrink. Everything here
// runs on the game thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Base/RealToInt.h"
#include "Files/Base/MemoryStream.h"
#include "Files/Code/Code_RValue.h"

class CDS_Map;
class CDS_List;
class CDS_Stack;
class CDS_Queue;
class CDS_Grid;
class CDS_Priority;
class MemoryStream;

// Bits of a value's kind word that mark a real as the index of a nested map or
// list owned by the structure holding the value. Bit 31 wins when both are set.
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARK_LIST = 0x40000000u;

// Kind numbers of ds_exists (the ds_type_* constants).
enum : int32_t {
  DS_TYPE_MAP = 1,
  DS_TYPE_LIST = 2,
  DS_TYPE_STACK = 3,
  DS_TYPE_QUEUE = 4,
  DS_TYPE_GRID = 5,
  DS_TYPE_PRIORITY = 6,
};

// The run-time error of every builtin handed an index that names nothing.
constexpr const char* DS_ERROR_NO_INDEX = "Data structure with index does not exist.";

// One storage block holds at most this many slots, so its size stays below the
// memory manager's 2 GiB limit. Growth past it is refused.
constexpr int32_t DS_MAX_SLOTS = int32_t(0x7FFFFFFFu / sizeof(RValue));
// The most rows an array has: its packed index (row x 32000 + column) is a
// 32-bit integer.
constexpr int32_t DS_ARRAY_MAX_ROWS = INT32_MAX / ARRAY_INDEX_ROW_SIZE + 1;

// Structure objects live in memory-manager blocks.
struct DS_Object {
  static void* operator new(std::size_t size);
  static void operator delete(void* p);
};

// ---------------------------------------------------------------------------
// Pools

// The table of one kind: index i names slots[i] while 0 <= i < count and the
// slot is non-null. The slot array is a memory-manager block; the structures
// are owned by their slots.
template <typename T>
struct DS_Pool {
  int32_t capacity;  // entries in the slot array
  T** slots;
  int32_t count;     // indices handed out so far (high-water mark)
  // Every slot below it holds a structure: the search for the lowest empty
  // slot starts there, so taking an index costs no walk over the full ones.
  int32_t firstFree;

  // The structure at index, or null for an index that names nothing.
  T* Get(int32_t index) const {
    return (index >= 0 && index < count) ? slots[index] : nullptr;
  }
  bool InRange(int32_t index) const { return index >= 0 && index < count; }
  // Takes an index: the lowest empty slot, else count (the slot array grows by
  // at least 16, by half its size once it is large). The slot stays empty until the caller stores its object there. -1
  // when the pool is full.
  int32_t TakeIndex();
  // TakeIndex and stores obj there; -1 (obj not stored) when the pool is full.
  int32_t Store(T* obj);
  void Set(int32_t index, T* obj) {
    if (!InRange(index)) return;
    slots[index] = obj;
    if (obj == nullptr && index < firstFree) firstFree = index;
  }
  // Empties the slot and hands back what it held (null for an empty slot).
  T* Detach(int32_t index) {
    T* const obj = Get(index);
    if (obj != nullptr) Set(index, nullptr);
    return obj;
  }
};

// The data structures' pools, one of each kind.
struct DSState {
  DS_Pool<CDS_Map> maps;
  DS_Pool<CDS_List> lists;
  DS_Pool<CDS_Stack> stacks;
  DS_Pool<CDS_Queue> queues;
  DS_Pool<CDS_Grid> grids;
  DS_Pool<CDS_Priority> priorities;
};
extern DSState g_DS;

// The comparison epsilon, shared by every structure: 1e-08 at start, set only
// by ds_set_precision (DS_SetEpsilon), never reset.
extern double DS_Epsilon;
// Teardown: every structure of every pool, and the slot arrays.
void DS_FreeAll();

// New structures at pool indices (-1 when a pool is full). The stack and grid
// forms make the object; the list and map forms only take an index, which
// stays empty until the caller stores its object with Set: store it before
// taking another index of that kind, or the same index comes back. Callers
// that already hold their object use Store.
int32_t DS_Stack_New();
int32_t DS_Grid_New(int32_t width, int32_t height);
int32_t DS_List_NewIndex();
int32_t DS_Map_NewIndex();

// The slot arrays for the subsystems that walk them (debugger, purchases, motion grids).
CDS_Stack** DS_Stack_GetPool(int32_t* count);
CDS_Queue** DS_Queue_GetPool(int32_t* count);
CDS_Priority** DS_Priority_GetPool(int32_t* count);
CDS_Grid** DS_Grid_GetPool(int32_t* count);

// ---------------------------------------------------------------------------
// Comparison

void DS_SetEpsilon(double x);

// -1, 0 or 1: two reals by their single-precision difference against
// DS_Epsilon; two strings by strcmp (a null text gives 1); any other pair -1
// when a is a real, else 1. Only a whole kind word of 0 is a real.
int DS_CompareValues(const RValue* a, const RValue* b);
// The equality of searches: two reals within DS_Epsilon (single precision), or
// two non-null strings equal by strcmp. Nothing else is ever equal.
bool DS_ValuesEqual(const RValue* a, const RValue* b);

// ---------------------------------------------------------------------------
// Slots

// Storing a value into a slot: the slot's old content is released, then the
// whole kind word (marks included) and the payload are copied (a string
// duplicated, an array shared). Copying a slot onto itself does nothing.
void DS_SlotCopy(RValue* slot, const RValue* value);
// Emptying a slot: string freed, array reference dropped; the slot becomes
// undefined with a zero payload.
void DS_SlotFree(RValue* slot);
// A copy for game code: the kind word's top byte cleared, so marks never leave
// a structure. result must hold no payload.
void DS_CopyOut(RValue* result, const RValue* slot);
// The 8 payload bytes as they identify a key: a 32-bit integer zero-extended,
// kinds without a payload 0.
uint64_t DS_PayloadBits(const RValue* value);

// Makes *items hold at least slots slots (new ones read as real 0). false,
// nothing changed, when slots is beyond DS_MAX_SLOTS.
bool DS_GrowSlots(RValue** items, int64_t slots);
// Releases every slot of a storage block from index from on, up to the end
// of the block rather than a count: slots past a structure's capacity may
// still hold values of an earlier, larger copy.
void DS_ReleaseSlots(RValue* items, int32_t from);
// Releases every slot of a storage block, then the block.
void DS_FreeSlots(RValue* items);

// ---------------------------------------------------------------------------
// Arguments

// An index, position, size or kind argument: a number rounded to the nearest
// 32-bit integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2); beyond the
// 32-bit range it saturates. A value that is not a number gives -1.
int32_t DS_ReadIndex(const RValue* arg);
// The same truncated toward zero.
int32_t DS_TruncIndex(const RValue* arg);
// A number argument as a real; 0 for a value that is not a number.
double DS_ArgReal(const RValue* arg);

// ---------------------------------------------------------------------------
// Nested structures

// A kind word is marked when its low 16 bits are 0 and bit 30 or 31 is set.
inline bool DS_IsMarked(uint32_t kind) {
  return (kind & 0xFFFFu) == 0 && (kind & (DS_MARK_MAP | DS_MARK_LIST)) != 0;
}

// Every list and map has a serial number of its own, never reused. A nested
// structure records the serial of the one holder that owns it: storing a
// marked value claims the nested structure for the holder (the latest claim
// wins), while copies made by ds_list_copy and ds_map_copy carry the marks but
// claim nothing. Only the owner destroys a nested structure, so a copied
// holder, or a mark whose index was handed out again, never destroys it twice.
int64_t DS_NewSerial();
void DS_ClaimNested(const RValue* value, int64_t holderSerial);

// Destroys nested structures without recursion: holders being torn down hand
// their marked values to Collect, which takes each owned nested structure out
// of its pool; Run then tears down what was collected, collecting in turn what
// those own. Structures that are busy (being cleared) and structures already
// out of their pool are skipped, so a structure that holds itself, or a cycle
// of holders, ends.
class DS_NestedReleaser {
 public:
  void Collect(const RValue* value, int64_t holderSerial);
  void Run();

 private:
  std::vector<CDS_List*> m_lists;
  std::vector<CDS_Map*> m_maps;
};

// ---------------------------------------------------------------------------
// Versioned text forms

// Value encoding: the kind word, then for kind word 0 the double, for 1 the
// byte length and the bytes, for 2 the row count and each row's length and
// values; nothing for any other kind word. Arrays nest to any depth; one that
// holds itself is written as an array without rows.
void DS_WriteValue(MemoryStream* stream, const RValue* value);
// Hex text of what the stream holds before its position (a new block).
char* DS_StreamToText(MemoryStream* stream);

// One read of a versioned text. The text may end early: an integer or real
// not wholly there reads as 0 and a text whose bytes are missing as no text,
// so every value past the end is real 0 and a short text gives a structure of
// the size it announces. Refused are only what no structure or array holds:
// a count below 0 or above DS_MAX_SLOTS (for a grid, width x height); an
// array of more than DS_ARRAY_MAX_ROWS rows or a row of more than
// ARRAY_INDEX_ROW_SIZE values (as far as game code can index one); a text
// length below 0. Arrays nest to any depth (Code_RValueNested.h).
class DS_TextReader {
 public:
  // Legacy layout: every value is a kind word, a double and a string.
  explicit DS_TextReader(bool legacy) : m_Legacy(legacy) {}
  // Loads hex text and checks the version word: false for a text that is not
  // whole pairs of hexadecimal digits (either case), as the writers give it,
  // or one of another version. The readers refuse bytes left after the last
  // value too (AtEnd).
  bool Open(const char* text, int32_t version);
  // A 32-bit integer.
  int32_t ReadInt();
  // A count of values; false when refused.
  bool ReadCount(int32_t* out);
  // Reads one value into a slot (released first). A mark claims nothing: a
  // marked real reads as a plain real 0. false when refused.
  bool ReadValue(RValue* slot);
  // Every byte read: the values still to come are real 0, as zero-filled
  // slots already hold them.
  bool AtEnd() const { return m_Stream.Remaining() == 0; }

  // The source of RValue_ReadNested: one value's kind word and payload, an
  // array's counts, and the end of the bytes.
  bool Value(RValue* slot);
  bool RowCount(int32_t* n);
  bool RowLength(int32_t* n);
  bool Stop() const { return AtEnd(); }

 private:
  bool ReadBytes(void* out, int64_t n);
  double ReadReal();
  bool ReadText(char** out);

  MemoryStream m_Stream{0};
  bool m_Legacy;
};

// Whether a text begins with the version word of a form (its first four
// bytes as hexadecimal digits of either case): a text that does and is
// refused is a damaged one of that form, not a text of another form.
bool DS_TextHasVersion(const char* text, int32_t version);

// Slot arrays {items, count, capacity} (lists and stacks). Assign makes the
// destination a slot copy of the source; slots past the source's capacity are
// released so nothing is left behind where the capacity no longer reaches.
void DS_AssignSlots(RValue** items, int32_t* count, int32_t* capacity, const RValue* sourceItems,
                    int32_t sourceCount, int32_t sourceCapacity);
// Text form: version word, count, then the values (a new block).
char* DS_WriteSlotsText(int32_t version, const RValue* items, int32_t count);
// Reads the text form in full into a new storage block; false, nothing made,
// when the text is refused (DS_TextReader).
bool DS_ReadSlotsText(const char* text, int32_t version, bool legacy, RValue** items, int32_t* count);

// Map text helpers: the 8 payload bytes as hex, most significant first, ending
// where the remaining bytes are all zero ("3FF0" for 1.0, "" for 0).
void DS_WriteHex64(std::string* out, uint64_t bits);
// Reads digit pairs up to ':' or ',' or the end (at most 8 bytes used), most
// significant first; leaves *pos on the separator or the end.
uint64_t DS_ReadHex64(const char** pos);
// Decodes the pairs up to ':' or ',' or the end into a new text (a block);
// leaves *pos after the last decoded pair.
char* DS_ReadHexText(const char** pos);

// Registers every data-structure builtin (Function_Data_Structures.cpp).
void Function_DataStructures_Register();
// Binds ds_grid_set and ds_grid_get to the checked routines (checked) or
// the fast ones of release mode.
void DS_Grid_SelectAccessors(bool checked);
