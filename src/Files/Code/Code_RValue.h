// The game value: every value that game code handles is an RValue (a real, a
// string, an array, an integer, a pointer or undefined), and array values share
// a reference-counted RValueArray with copy on write. This header is the
// contract every other area builds on: the layout, the kinds, releasing and
// copying, indexed assignment and element reads, equality, the text form and
// the byte form of saved games.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Memory/MemoryManager.h"

struct RValueArray;

// The bytes of the saved forms (values, variable maps) pass through this
// stream, little-endian and without padding, the same bytes as the buffer
// family's typed writes: s32 (type 6) 4 bytes, f64 (type 9) 8 bytes, u64
// (type 12) 8 bytes, string (type 11) the text and its NUL, a null text as the
// one-character text 0x04. A saved game adapts its IBuffer to it (WriteRaw /
// ReadRaw at the cursor). Reads are bounded: a short read is a failure.
class IValueStream {
 public:
  virtual ~IValueStream() = default;
  virtual void WriteBytes(const void* data, uint32_t n) = 0;
  // Copies up to n bytes from the read position and advances it; returns the
  // bytes copied (fewer at the end of the data).
  virtual uint32_t ReadBytes(void* data, uint32_t n) = 0;

  void WriteS32(int32_t v);
  void WriteF32(float v);  // f32 (type 8): the float's 4 bytes
  void WriteU64(uint64_t v);
  void WriteF64(double v);
  void WriteString(const char* text);
  // Each gives false (out untouched) when the data ends first.
  bool ReadS32(int32_t* out);
  bool ReadF32(float* out);
  bool ReadU64(uint64_t* out);
  bool ReadF64(double* out);
  // A new memory-manager text the caller frees (null for 0x04) in *out; false
  // when the data ends before the terminator.
  bool ReadString(char** out);
};

// Kinds: the low 24 bits of the kind word. Every kind test masks the word.
enum : uint32_t {
  VALUE_REAL = 0,
  VALUE_STRING = 1,
  VALUE_ARRAY = 2,
  VALUE_INT64 = 3,
  VALUE_INT32 = 4,
  VALUE_UNDEFINED = 5,
  VALUE_PTR = 6,
  VALUE_VEC = 7,
  VALUE_MATRIX = 8,
};
constexpr uint32_t VALUE_KIND_MASK = 0x00FFFFFFu;

// Packed array index: row * 32000 + column; the smallest 32-bit integer means
// "no index", the whole value.
constexpr int32_t ARRAY_INDEX_NO_INDEX = INT32_MIN;
constexpr int32_t ARRAY_INDEX_ROW_SIZE = 32000;

// 16 bytes: an 8-byte payload (a full-width pointer on 64-bit hosts), a flags
// word that none of the value operations reads or copies, and the kind word.
struct RValue {
  union {
    double val;         // VALUE_REAL
    int64_t v64;        // VALUE_INT64
    int32_t v32;        // VALUE_INT32 (first 4 bytes)
    char* pString;      // VALUE_STRING: own memory-manager block, or null
    RValueArray* pArray;  // VALUE_ARRAY: one counted reference, or null
    void* ptr;          // VALUE_PTR
  };
  uint32_t flags;
  uint32_t kind;
};
static_assert(sizeof(RValue) == 16, "a game value is 16 bytes");
static_assert(offsetof(RValue, flags) == 8 && offsetof(RValue, kind) == 12, "payload, flags, kind");

inline uint32_t RValue_Kind(const RValue* v) { return v->kind & VALUE_KIND_MASK; }
// Whether the value owns storage that releasing it must free (a text, or a
// reference to an array).
inline bool RValue_OwnsStorage(const RValue* v) {
  const uint32_t kind = RValue_Kind(v);
  return kind == VALUE_STRING || kind == VALUE_ARRAY;
}

// A number of any kind (real, 64-bit or 32-bit integer) as a double; 0 for
// every other kind.
inline double RValue_AsReal(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_REAL: return v->val;
    case VALUE_INT64: return double(v->v64);
    case VALUE_INT32: return double(v->v32);
    default: return 0.0;
  }
}

// One row of an array: its own length and item block (rows are ragged).
struct RValueArrayRow {
  int32_t length;
  // The items the block has room for when the row grew by a write (0 for a
  // row made at its exact length); the items from length up to it are zero
  // bytes, so a write just past the end only raises length.
  int32_t capacity;
  RValue* pItems;  // memory-manager block of at least `length` values, or null
};

struct RValueArray {
  int32_t refCount;      // holders, the owner included
  RValueArrayRow* pRows;  // memory-manager block of rowCount rows
  RValue* pOwner;        // the slot that writes in place; null once it let go
  int32_t rowCount;
  int32_t outsideRefs;   // scratch of RValue_FreeArrayCycles
  // Every live array is in one list, for RValue_FreeArrayCycles.
  RValueArray* pPrevLive;
  RValueArray* pNextLive;
};

// Filled by a failed element access; the variable maps clear the flag before
// each read and write, the virtual machine reads it to report the failure.
struct TArrayIndexError {
  uint8_t flag;
  int32_t row;
  int32_t column;
  int32_t rowCount;   // 0 when there is no array
  int32_t rowLength;  // -1 when the row does not exist
};
extern TArrayIndexError ArrayIndexError;

// The comparison epsilon of real equality (0.00001 at start; math_set_epsilon).
extern double g_MathEpsilon;

// Where fatal errors of the value operations and argument readers go: the
// virtual machine's fatal-error report (VM_ReportFatalError "%s"). Until one is
// set the text is printed on ErrorConsole. The text is at most 1023 bytes.
using RValueFatalErrorSink = void (*)(const char* text);
void RValue_SetFatalErrorSink(RValueFatalErrorSink sink);
void RValue_ReportFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Releases the payload and leaves the value undefined with a null payload.
void RValue_Free(RValue* v);
// The plain copy: kind word and payload; a string gets its own copy of the
// text, an array is shared (count + 1). The destination's flags word is kept and
// its old payload is not released (callers release first).
void RValue_Copy(RValue* dest, const RValue* src);
// Deep copy for whole-object copies: strings reuse the destination's block when
// it is large enough, arrays become private duplicates owned by the destination.
// The destination is expected to hold no array.
void RValue_CopyInto(RValue* dest, const RValue* src);
// Assignment of a value into a variable slot, with a packed index or
// ARRAY_INDEX_NO_INDEX (copy on write for shared arrays).
void RValue_SetIndexed(RValue* slot, const RValue* value, int32_t index);
// Reads the whole value or one element into result. 1 on success; 0 on a failed
// element access (result real 0, ArrayIndexError filled).
int RValue_GetArrayElement(RValue* result, RValue* source, int32_t index);
// 1 when equal, else 0 (arrays, vectors and matrices are never equal).
int RValue_Equal(const RValue* a, const RValue* b);

// Helpers that set a value (the previous payload is not released).
inline void RValue_SetReal(RValue* v, double d) { v->val = d; v->kind = VALUE_REAL; }
inline void RValue_SetUndefined(RValue* v) { v->v64 = 0; v->kind = VALUE_UNDEFINED; }
// Makes the value a string holding its own copy of text (null stays null).
void RValue_SetString(RValue* v, const char* text);

RValueArray* RValueArray_Create(RValue* owner);
// A private copy with reference count 1 and the given owner (null for null).
RValueArray* RValueArray_Duplicate(const RValueArray* array, RValue* owner);
// Stores one element into the array held by arrayValue, growing it.
void RValueArray_SetElement(RValue* arrayValue, const RValue* value, int32_t index);
// The element at row, column (both 0 or more) of an array, the row table
// and the row grown to hold it as RValueArray_SetElement grows them; new
// elements read as the real 0.
RValue* RValueArray_GrowTo(RValueArray* array, int32_t row, int32_t column);

// Appends text at *cursor of a growing memory-manager block *start of
// *capacity bytes; the block grows (and both pointers move) as needed.
void TextBuffer_Append(char** cursor, char** start, int32_t* capacity, const char* text);
// Appends the text form of a value: 3.0 "3", 2.5 "2.50", NaN "NaN", a one-row
// array of 1 and 2 "{ { 1,2 },  }", undefined "undefined". Arrays are written
// at any depth; one that holds itself is "{  }" where it comes again.
void RValue_ToText(char** cursor, char** start, int32_t* capacity, const RValue* value);

// Arrays nest at most this deep in the variables' print; deeper (or
// self-containing) arrays are cut there. The text and byte forms have no
// such limit.
constexpr int RVALUE_MAX_NESTING = 64;

// The arrays a recursive walk is inside of, outermost first. Enter refuses an
// array that is already on the path (a[0] = a) or one nesting too deep, so a
// walk over values always ends.
struct RValueArrayPath {
  const RValueArray* arrays[RVALUE_MAX_NESTING];
  int depth = 0;

  bool Enter(const RValueArray* array) {
    if (depth >= RVALUE_MAX_NESTING) return false;
    for (int i = 0; i < depth; ++i) {
      if (arrays[i] == array) return false;
    }
    arrays[depth++] = array;
    return true;
  }
  void Leave() { --depth; }
};

// The byte form of a value (variables of saved games): the kind word (s32),
// then a real's f64, a string's text, a 32-bit integer's s32, a 64-bit
// integer's u64, or an array's row count and rows (length, then elements).
// Arrays nest to any depth (Code_RValueNested.h); one that holds itself is
// written as an array without rows.
void RValue_WriteToBuffer(const RValue* value, IValueStream* buffer);
// Reads the byte form into a cleared value, to any depth. 1 on success; 0
// when the data ends early or a count is out of range (the value is then
// undefined and everything read for it released).
int RValue_ReadFromBuffer(RValue* value, IValueStream* buffer);
