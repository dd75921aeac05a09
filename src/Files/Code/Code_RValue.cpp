#include "Files/Code/Code_RValue.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_ArrayCycles.h"
#include "Files/Code/Code_RValueNested.h"
#include "Memory/MemoryManager.h"

TArrayIndexError ArrayIndexError = {0, 0, 0, 0, -1};
double g_MathEpsilon = 0.00001;

namespace {

RValueFatalErrorSink g_FatalSink = nullptr;

// 2^63: reals in [-2^63, 2^63) convert to a 64-bit integer without overflow.
constexpr double kTwoPow63 = 9223372036854775808.0;

inline void SplitIndex(int32_t index, int32_t* row, int32_t* column) {
  *row = index / ARRAY_INDEX_ROW_SIZE;
  *column = index % ARRAY_INDEX_ROW_SIZE;
}

void FillIndexError(int32_t row, int32_t column, const RValueArray* array) {
  ArrayIndexError.flag = 1;
  ArrayIndexError.row = row;
  ArrayIndexError.column = column;
  ArrayIndexError.rowCount = array != nullptr ? array->rowCount : 0;
  ArrayIndexError.rowLength = -1;
  if (array != nullptr && row >= 0 && row < array->rowCount) {
    ArrayIndexError.rowLength = array->pRows[row].length;
  }
}

RValueArray* g_pLiveArrays = nullptr;  // the list of live arrays, newest first

void Unlink(RValueArray* array) {
  if (array->pPrevLive != nullptr)
    array->pPrevLive->pNextLive = array->pNextLive;
  else
    g_pLiveArrays = array->pNextLive;
  if (array->pNextLive != nullptr) array->pNextLive->pPrevLive = array->pPrevLive;
}

// Frees the rows and the array object (their elements already released).
void FreeArrayBlocks(RValueArray* array) {
  for (int32_t r = 0; r < array->rowCount; ++r) MemoryManager::Free(array->pRows[r].pItems);
  MemoryManager::Free(array->pRows);
  Unlink(array);
  MemoryManager::Free(array);
}

// Drops the reference a value holds to its array (the owner link cleared when
// the value owned it); returns the array when that was its last holder, else
// null.
RValueArray* DropArrayReference(RValue* v) {
  RValueArray* const array = v->pArray;
  if (array == nullptr) return nullptr;
  --array->refCount;
  if (array->pOwner == v) array->pOwner = nullptr;
  return array->refCount <= 0 ? array : nullptr;
}

// Releases every row of an array whose last holder let go, then the array.
// The arrays whose last holder was one of its elements follow from a list,
// never by recursion, so a chain of any length frees in constant stack.
void FreeArrayObject(RValueArray* array) {
  std::vector<RValueArray*> unheld;
  for (;;) {
    for (int32_t r = 0; r < array->rowCount; ++r) {
      RValueArrayRow* const row = &array->pRows[r];
      for (int32_t c = 0; c < row->length; ++c) {
        RValue* const item = &row->pItems[c];
        if (RValue_Kind(item) == VALUE_ARRAY) {
          if (RValueArray* const inner = DropArrayReference(item)) unheld.push_back(inner);
        } else if (RValue_OwnsStorage(item)) {
          RValue_Free(item);
        }
      }
    }
    FreeArrayBlocks(array);
    if (unheld.empty()) return;
    array = unheld.back();
    unheld.pop_back();
  }
}

// Calls visit(element) for every element of the array that refers to an array.
template <typename Visit>
void EachHeldArray(RValueArray* array, Visit visit) {
  for (int32_t r = 0; r < array->rowCount; ++r) {
    RValueArrayRow* const row = &array->pRows[r];
    for (int32_t c = 0; c < row->length; ++c) {
      RValue* const item = &row->pItems[c];
      if (RValue_Kind(item) == VALUE_ARRAY && item->pArray != nullptr) visit(item);
    }
  }
}

// Makes room for `wanted` items in a row table or item block that holds
// `used`: the block grows geometrically (its recorded size is its capacity),
// so filling an array one element at a time copies it only a few times. The
// new items read as zero: the real 0, or an empty row.
template <typename T>
void GrowBlock(T** items, int32_t used, int32_t wanted) {
  const uint32_t capacity = MemoryManager::GetSize(*items) / uint32_t(sizeof(T));
  if (uint32_t(wanted) > capacity) {
    uint32_t grown = capacity * 2;
    if (grown < uint32_t(wanted)) grown = uint32_t(wanted);
    if (grown < 4) grown = 4;
    *items = static_cast<T*>(MemoryManager_Grow(*items, grown * uint32_t(sizeof(T)), __FILE__, __LINE__));
  }
  // Items between the old end and the new one may hold what a block made
  // elsewhere left there: they are cleared, never trusted.
  if (used < 0) used = 0;
  std::memset(static_cast<void*>(*items + used), 0, size_t(wanted - used) * sizeof(T));
}

void AppendFormatted(char** cursor, char** start, int32_t* capacity, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void AppendFormatted(char** cursor, char** start, int32_t* capacity, const char* format, ...) {
  // Large enough for "%.2f" of the largest double (309 digits).
  char text[400];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) text[0] = '\0';
  TextBuffer_Append(cursor, start, capacity, text);
}

// The text form of a value that is not an array.
void ScalarToText(char** cursor, char** start, int32_t* capacity, const RValue* value) {
  switch (value->kind & VALUE_KIND_MASK) {
    case VALUE_REAL: {
      const double d = value->val;
      if (std::isnan(d)) {
        TextBuffer_Append(cursor, start, capacity, "NaN");
      } else if (d >= -kTwoPow63 && d < kTwoPow63 && double(Real_ToInt64(d)) == d) {
        AppendFormatted(cursor, start, capacity, "%lld", static_cast<long long>(Real_ToInt64(d)));
      } else {
        // Fractions, infinities ("inf", "-inf") and reals beyond the 64-bit range.
        AppendFormatted(cursor, start, capacity, "%.2f", d);
      }
      break;
    }
    case VALUE_STRING:
      if (value->pString != nullptr) TextBuffer_Append(cursor, start, capacity, value->pString);
      break;
    case VALUE_INT64:
      AppendFormatted(cursor, start, capacity, "%lld", static_cast<long long>(value->v64));
      break;
    case VALUE_INT32:
      AppendFormatted(cursor, start, capacity, "%d", value->v32);
      break;
    case VALUE_UNDEFINED:
      TextBuffer_Append(cursor, start, capacity, "undefined");
      break;
    case VALUE_PTR:
      AppendFormatted(cursor, start, capacity, "%p", value->ptr);
      break;
    default:
      break;  // vectors and matrices have no text form
  }
}

// The text form of a value, arrays at any depth (the nested walk): an array
// is "{ " and its rows, each "{ " with its items between commas and " }, ",
// then " }"; one that holds itself (a[0] = a, or a cycle) is "{  }" where it
// comes again inside itself.
struct TextFormSink : RValueNestedSink {
  char** cursor;
  char** start;
  int32_t* capacity;
  bool afterItem = false;      // an item of the row stands before the next
  bool rowCountNext = false;   // the next count is an array's, not a row's
  static bool Nests(const RValue* value) { return (value->kind & VALUE_KIND_MASK) == VALUE_ARRAY; }
  void Value(const RValue* value) {
    if (afterItem) TextBuffer_Append(cursor, start, capacity, ",");
    if (!Nests(value)) {
      ScalarToText(cursor, start, capacity, value);
      afterItem = true;
      return;
    }
    TextBuffer_Append(cursor, start, capacity, "{ ");
    rowCountNext = true;
  }
  void Count(int32_t) {
    if (rowCountNext) {
      rowCountNext = false;
      return;
    }
    TextBuffer_Append(cursor, start, capacity, "{ ");
    afterItem = false;
  }
  void RowEnd() { TextBuffer_Append(cursor, start, capacity, " }, "); }
  void ArrayEnd() {
    TextBuffer_Append(cursor, start, capacity, " }");
    afterItem = true;
  }
};

void ToText(char** cursor, char** start, int32_t* capacity, const RValue* value) {
  TextFormSink sink;
  sink.cursor = cursor;
  sink.start = start;
  sink.capacity = capacity;
  RValue_WriteNested(value, sink);
}

// The saved-game form of one value (kind word and payload) for the nested walks.
struct ByteFormSink : RValueNestedSink {
  IValueStream* stream;
  void Value(const RValue* value) {
    // The kind word is tested whole: upper bits set means the kind word alone.
    stream->WriteS32(int32_t(value->kind));
    switch (value->kind) {
      case VALUE_REAL:
        stream->WriteF64(value->val);
        break;
      case VALUE_STRING:
        stream->WriteString(value->pString);
        break;
      case VALUE_INT32:
        stream->WriteS32(value->v32);
        break;
      case VALUE_INT64:
        stream->WriteU64(uint64_t(value->v64));
        break;
      default:
        break;  // an array's rows follow; pointers, undefined and the rest: the kind word alone
    }
  }
  void Count(int32_t n) { stream->WriteS32(n); }
};

struct ByteFormSource {
  IValueStream* stream;
  bool Value(RValue* value) {
    int32_t kind = 0;
    if (!stream->ReadS32(&kind)) return false;
    value->kind = uint32_t(kind);
    switch (value->kind) {
      case VALUE_REAL:
        return stream->ReadF64(&value->val);
      case VALUE_STRING:
        value->pString = nullptr;
        return stream->ReadString(&value->pString);
      case VALUE_INT32:
        return stream->ReadS32(&value->v32);
      case VALUE_INT64: {
        uint64_t v = 0;
        if (!stream->ReadU64(&v)) return false;
        value->v64 = int64_t(v);
        return true;
      }
      default:
        return true;  // an array's rows follow; other payloads stay as they were
    }
  }
  // Counts as far as an array index can name rows and columns.
  bool RowCount(int32_t* n) { return stream->ReadS32(n) && *n >= 0 && *n <= ARRAY_INDEX_ROW_SIZE; }
  bool RowLength(int32_t* n) { return RowCount(n); }
  bool Stop() const { return false; }
};

}  // namespace

// ---------------------------------------------------------------------------
// Saved-form stream helpers

void IValueStream::WriteS32(int32_t v) {
  uint8_t b[4];
  const uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(u >> (8 * i));
  WriteBytes(b, 4);
}

void IValueStream::WriteF32(float v) {
  uint32_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  WriteS32(int32_t(u));
}

void IValueStream::WriteU64(uint64_t v) {
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = uint8_t(v >> (8 * i));
  WriteBytes(b, 8);
}

void IValueStream::WriteF64(double v) {
  uint64_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  WriteU64(u);
}

void IValueStream::WriteString(const char* text) {
  if (text == nullptr) text = "\x04";
  WriteBytes(text, uint32_t(std::strlen(text)) + 1);
}

bool IValueStream::ReadS32(int32_t* out) {
  uint8_t b[4];
  if (ReadBytes(b, 4) != 4) return false;
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t(b[i]) << (8 * i);
  *out = int32_t(u);
  return true;
}

bool IValueStream::ReadF32(float* out) {
  int32_t u = 0;
  if (!ReadS32(&u)) return false;
  std::memcpy(out, &u, sizeof u);
  return true;
}

bool IValueStream::ReadU64(uint64_t* out) {
  uint8_t b[8];
  if (ReadBytes(b, 8) != 8) return false;
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= uint64_t(b[i]) << (8 * i);
  *out = u;
  return true;
}

bool IValueStream::ReadF64(double* out) {
  uint64_t u = 0;
  if (!ReadU64(&u)) return false;
  std::memcpy(out, &u, sizeof u);
  return true;
}

bool IValueStream::ReadString(char** out) {
  // Collected in a growing block until the terminator; the data bounds it.
  uint32_t capacity = 64;
  uint32_t length = 0;
  char* text = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, MemoryFill::Uninitialised));
  for (;;) {
    char c = 0;
    if (ReadBytes(&c, 1) != 1) {
      MemoryManager::Free(text);
      return false;
    }
    if (length + 1 >= capacity) {
      if (capacity >= 0x40000000u) {
        MemoryManager::Free(text);
        return false;
      }
      capacity *= 2;
      text = static_cast<char*>(MemoryManager::ReAlloc(text, capacity, __FILE__, __LINE__));
    }
    text[length] = c;
    if (c == '\0') break;
    ++length;
  }
  if (length == 1 && text[0] == '\x04') {
    MemoryManager::Free(text);
    text = nullptr;
  }
  *out = text;
  return true;
}

// ---------------------------------------------------------------------------
// Errors

void RValue_SetFatalErrorSink(RValueFatalErrorSink sink) { g_FatalSink = sink; }

void RValue_ReportFatal(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) text[0] = '\0';
  if (g_FatalSink != nullptr) {
    g_FatalSink(text);
  } else {
    ErrorConsole->Output("%s\n", text);
  }
}

// ---------------------------------------------------------------------------
// Values

void RValue_Free(RValue* v) {
  switch (v->kind & VALUE_KIND_MASK) {
    case VALUE_STRING:
      if (v->pString != nullptr) MemoryManager::Free(v->pString);
      break;
    case VALUE_ARRAY:
      if (RValueArray* const array = DropArrayReference(v)) FreeArrayObject(array);
      break;
    default:
      break;
  }
  v->v64 = 0;
  v->kind = VALUE_UNDEFINED;
}

void RValue_Copy(RValue* dest, const RValue* src) {
  dest->kind = src->kind;
  switch (src->kind & VALUE_KIND_MASK) {
    case VALUE_REAL:
    case VALUE_INT64:
      dest->v64 = src->v64;
      break;
    case VALUE_STRING:
      dest->pString = src->pString != nullptr ? MemoryManager_StrDup(src->pString, __FILE__, __LINE__)
                                              : nullptr;
      break;
    case VALUE_ARRAY:
      dest->pArray = src->pArray;
      if (dest->pArray != nullptr) ++dest->pArray->refCount;
      break;
    case VALUE_INT32:
      dest->v32 = src->v32;
      break;
    case VALUE_PTR:
      // A pointer is a full-width payload on this host.
      dest->ptr = src->ptr;
      break;
    default:
      break;
  }
}

void RValue_SetString(RValue* v, const char* text) {
  v->pString = text != nullptr ? MemoryManager_StrDup(text, __FILE__, __LINE__) : nullptr;
  v->kind = VALUE_STRING;
}

void RValue_CopyInto(RValue* dest, const RValue* src) {
  if (dest == src) return;
  if ((dest->kind & VALUE_KIND_MASK) == VALUE_ARRAY) {
    // Not expected, but a held array is released rather than leaked; the copy
    // is made first because the source may live inside that array.
    RValue copy;
    copy.flags = 0;
    copy.kind = VALUE_UNDEFINED;
    copy.v64 = 0;
    RValue_CopyInto(&copy, src);
    RValue_Free(dest);
    dest->v64 = copy.v64;
    dest->kind = copy.kind;
    if ((dest->kind & VALUE_KIND_MASK) == VALUE_ARRAY && dest->pArray != nullptr) {
      dest->pArray->pOwner = dest;
    }
    return;
  }
  const bool destHadString = (dest->kind & VALUE_KIND_MASK) == VALUE_STRING;
  char* const oldText = destHadString ? dest->pString : nullptr;
  dest->kind = src->kind;
  switch (src->kind & VALUE_KIND_MASK) {
    case VALUE_STRING: {
      const char* const text = src->pString;
      if (text == nullptr) {
        MemoryManager::Free(oldText);
        dest->pString = nullptr;
        break;
      }
      const uint32_t needed = uint32_t(std::strlen(text)) + 1;
      if (oldText != nullptr && MemoryManager::GetSize(oldText) >= needed) {
        std::memmove(oldText, text, needed);
        dest->pString = oldText;
      } else {
        MemoryManager::Free(oldText);
        dest->pString = MemoryManager_StrDup(text, __FILE__, __LINE__);
      }
      break;
    }
    case VALUE_ARRAY:
      MemoryManager::Free(oldText);
      dest->pArray = RValueArray_Duplicate(src->pArray, dest);
      break;
    case VALUE_INT32:
      MemoryManager::Free(oldText);
      dest->v64 = 0;
      dest->v32 = src->v32;
      break;
    default:
      MemoryManager::Free(oldText);
      dest->v64 = src->v64;
      break;
  }
}

RValueArray* RValueArray_Create(RValue* owner) {
  RValueArray* const array = static_cast<RValueArray*>(
      MemoryManager::Alloc(sizeof(RValueArray), __FILE__, __LINE__, MemoryFill::Zero));
  array->refCount = 1;
  array->pRows = nullptr;
  array->pOwner = owner;
  array->rowCount = 0;
  array->pNextLive = g_pLiveArrays;
  if (g_pLiveArrays != nullptr) g_pLiveArrays->pPrevLive = array;
  g_pLiveArrays = array;
  return array;
}

int32_t RValue_FreeArrayCycles() {
  // The holders of each array that are not elements of arrays.
  for (RValueArray* a = g_pLiveArrays; a != nullptr; a = a->pNextLive) a->outsideRefs = a->refCount;
  for (RValueArray* a = g_pLiveArrays; a != nullptr; a = a->pNextLive)
    EachHeldArray(a, [](RValue* item) { --item->pArray->outsideRefs; });
  // What something else holds stays, and so does all it holds (marked -1).
  std::vector<RValueArray*> work;
  for (RValueArray* a = g_pLiveArrays; a != nullptr; a = a->pNextLive) {
    if (a->outsideRefs > 0) work.push_back(a);
  }
  for (RValueArray* a : work) a->outsideRefs = -1;
  while (!work.empty()) {
    RValueArray* const a = work.back();
    work.pop_back();
    EachHeldArray(a, [&work](RValue* item) {
      if (item->pArray->outsideRefs == -1) return;
      item->pArray->outsideRefs = -1;
      work.push_back(item->pArray);
    });
  }
  // The rest only hold each other: their references to each other are
  // dropped without counting, those to kept arrays are released.
  std::vector<RValueArray*> unreached;
  for (RValueArray* a = g_pLiveArrays; a != nullptr; a = a->pNextLive) {
    if (a->outsideRefs != -1) unreached.push_back(a);
  }
  for (RValueArray* a : unreached) {
    for (int32_t r = 0; r < a->rowCount; ++r) {
      RValueArrayRow* const row = &a->pRows[r];
      for (int32_t c = 0; c < row->length; ++c) {
        RValue* const item = &row->pItems[c];
        if (RValue_Kind(item) == VALUE_ARRAY && item->pArray != nullptr && item->pArray->outsideRefs != -1)
          RValue_SetUndefined(item);
        else if (RValue_OwnsStorage(item))
          RValue_Free(item);
      }
    }
  }
  for (RValueArray* a : unreached) FreeArrayBlocks(a);
  return int32_t(unreached.size());
}

RValueArray* RValueArray_Duplicate(const RValueArray* array, RValue* owner) {
  if (array == nullptr) return nullptr;
  RValueArray* const copy = RValueArray_Create(owner);
  copy->rowCount = array->rowCount;
  if (array->rowCount > 0) {
    copy->pRows = static_cast<RValueArrayRow*>(MemoryManager::Alloc(
        uint32_t(array->rowCount) * sizeof(RValueArrayRow), __FILE__, __LINE__, MemoryFill::Zero));
  }
  for (int32_t r = 0; r < array->rowCount; ++r) {
    const RValueArrayRow* const from = &array->pRows[r];
    RValueArrayRow* const to = &copy->pRows[r];
    if (from->length <= 0) {
      to->length = 0;
      to->pItems = nullptr;
      continue;
    }
    to->length = from->length;
    to->pItems = static_cast<RValue*>(
        MemoryManager::Alloc(uint32_t(from->length) * sizeof(RValue), __FILE__, __LINE__, MemoryFill::Zero));
    for (int32_t c = 0; c < from->length; ++c) RValue_Copy(&to->pItems[c], &from->pItems[c]);
  }
  return copy;
}

RValue* RValueArray_GrowTo(RValueArray* array, int32_t row, int32_t column) {
  if (row >= array->rowCount) {
    GrowBlock(&array->pRows, array->rowCount, row + 1);
    array->rowCount = row + 1;
  }
  RValueArrayRow* const target = &array->pRows[row];
  if (column >= target->length) {
    if (column >= target->capacity) {
      // The whole block past the written items reads as zero from now on,
      // so that the writes that follow one element at a time only move the
      // length. What a block made elsewhere holds there is cleared, never
      // trusted; a growth of the block clears what it adds.
      const uint32_t held = MemoryManager::GetSize(target->pItems) / uint32_t(sizeof(RValue));
      const uint32_t used = target->length > 0 ? uint32_t(target->length) : 0;
      if (held > used) std::memset(static_cast<void*>(target->pItems + used), 0, size_t(held - used) * sizeof(RValue));
      if (uint32_t(column) >= held) {
        uint32_t grown = held * 2;
        if (grown <= uint32_t(column)) grown = uint32_t(column) + 1;
        if (grown < 4) grown = 4;
        // A row filled after the one above it is most often as long: it
        // takes that length at once rather than doubling up to it. What this
        // can leave unused is bounded by the row above's own items.
        if (row > 0 && int64_t(grown) < target[-1].length) grown = uint32_t(target[-1].length);
        if (grown > uint32_t(ARRAY_INDEX_ROW_SIZE)) grown = uint32_t(ARRAY_INDEX_ROW_SIZE);
        target->pItems = static_cast<RValue*>(
            MemoryManager_Grow(target->pItems, grown * uint32_t(sizeof(RValue)), __FILE__, __LINE__));
      }
      const uint32_t room = MemoryManager::GetSize(target->pItems) / uint32_t(sizeof(RValue));
      target->capacity = room < uint32_t(ARRAY_INDEX_ROW_SIZE) ? int32_t(room) : ARRAY_INDEX_ROW_SIZE;
    }
    target->length = column + 1;
  }
  return &target->pItems[column];
}

void RValueArray_SetElement(RValue* arrayValue, const RValue* value, int32_t index) {
  if (arrayValue->pArray == nullptr) arrayValue->pArray = RValueArray_Create(arrayValue);
  RValueArray* const array = arrayValue->pArray;
  int32_t row = 0;
  int32_t column = 0;
  SplitIndex(index, &row, &column);
  if (row < 0 || column < 0) {
    FillIndexError(row, column, array);
    return;
  }
  // The copy is taken first: the value may be an element of this very array,
  // whose block may move as it grows or be released below.
  RValue copy;
  copy.flags = 0;
  copy.kind = VALUE_UNDEFINED;
  copy.v64 = 0;
  RValue_Copy(&copy, value);

  RValue* const element = RValueArray_GrowTo(array, row, column);
  RValue_Free(element);
  element->v64 = copy.v64;
  element->kind = copy.kind;
}

void RValue_SetIndexed(RValue* slot, const RValue* value, int32_t index) {
  if (index == ARRAY_INDEX_NO_INDEX) {
    if (slot == value) return;
    if ((slot->kind & VALUE_KIND_MASK) == VALUE_ARRAY && (value->kind & VALUE_KIND_MASK) == VALUE_ARRAY &&
        value->pArray != nullptr && value->pArray->pOwner == nullptr) {
      value->pArray->pOwner = const_cast<RValue*>(value);
    }
    // Copied before the release: the value may live inside the slot's array.
    RValue copy;
    copy.flags = 0;
    copy.kind = VALUE_UNDEFINED;
    copy.v64 = 0;
    RValue_Copy(&copy, value);
    RValue_Free(slot);
    slot->v64 = copy.v64;
    slot->kind = copy.kind;
    return;
  }

  if ((slot->kind & VALUE_KIND_MASK) != VALUE_ARRAY) {
    RValue_Free(slot);
    slot->kind = VALUE_ARRAY;
    slot->pArray = nullptr;
  }
  RValueArray* array = slot->pArray;
  if (array == nullptr) {
    slot->pArray = RValueArray_Create(slot);
  } else if (array->pOwner != slot && array->refCount != 1) {
    slot->pArray = RValueArray_Duplicate(array, slot);
    --array->refCount;
  }
  if (slot->pArray->pOwner == nullptr) slot->pArray->pOwner = slot;
  RValueArray_SetElement(slot, value, index);
}

int RValue_GetArrayElement(RValue* result, RValue* source, int32_t index) {
  RValue copy;
  copy.flags = 0;
  copy.kind = VALUE_UNDEFINED;
  copy.v64 = 0;
  int ok = 1;

  if ((source->kind & VALUE_KIND_MASK) == VALUE_ARRAY) {
    RValueArray* const array = source->pArray;
    if (array != nullptr && array->pOwner == nullptr) array->pOwner = source;
    if (index == ARRAY_INDEX_NO_INDEX) {
      RValue_Copy(&copy, source);
    } else {
      int32_t row = 0;
      int32_t column = 0;
      SplitIndex(index, &row, &column);
      if (array != nullptr && row >= 0 && row < array->rowCount && column >= 0 &&
          column < array->pRows[row].length) {
        RValue_Copy(&copy, &array->pRows[row].pItems[column]);
      } else {
        FillIndexError(row, column, array);
        copy.kind = VALUE_REAL;
        copy.val = 0.0;
        ok = 0;
      }
    }
  } else {
    if (index != ARRAY_INDEX_NO_INDEX) {
      RValue_ReportFatal("trying to index a variable which is not an array");
    }
    RValue_Copy(&copy, source);
  }

  // The result's old payload is released only now: it may be the source.
  RValue_Free(result);
  result->v64 = copy.v64;
  result->kind = copy.kind;
  return ok;
}

int RValue_Equal(const RValue* a, const RValue* b) {
  const uint32_t kind = a->kind & VALUE_KIND_MASK;
  if (kind != (b->kind & VALUE_KIND_MASK)) return 0;
  switch (kind) {
    case VALUE_REAL:
      return std::fabs(a->val - b->val) < g_MathEpsilon ? 1 : 0;
    case VALUE_STRING:
      if (a->pString == b->pString) return 1;
      if (a->pString == nullptr || b->pString == nullptr) return 0;
      return std::strcmp(a->pString, b->pString) == 0 ? 1 : 0;
    case VALUE_INT64:
      return a->v64 == b->v64 ? 1 : 0;
    case VALUE_INT32:
      return a->v32 == b->v32 ? 1 : 0;
    case VALUE_PTR:
      return a->ptr == b->ptr ? 1 : 0;
    case VALUE_UNDEFINED:
      return 1;
    default:
      return 0;  // arrays, vectors and matrices
  }
}

// ---------------------------------------------------------------------------
// Text form

void TextBuffer_Append(char** cursor, char** start, int32_t* capacity, const char* text) {
  if (text == nullptr) return;
  const int64_t used = *start != nullptr ? int64_t(*cursor - *start) : 0;
  const int64_t length = int64_t(std::strlen(text));
  const int64_t needed = used + length + 1;
  if (needed >= int64_t(INT32_MAX)) return;  // a text form stays below 2 GiB
  if (*start == nullptr || int64_t(*capacity) < needed) {
    int64_t grown = 2 * int64_t(*capacity);
    if (grown < needed + 1) grown = needed + 1;
    if (grown > int64_t(INT32_MAX)) grown = INT32_MAX;
    *start = static_cast<char*>(MemoryManager::ReAlloc(*start, uint32_t(grown), __FILE__, __LINE__));
    *cursor = *start + used;
    *capacity = int32_t(grown);
  }
  std::memcpy(*cursor, text, size_t(length) + 1);
  *cursor += length;
}

void RValue_ToText(char** cursor, char** start, int32_t* capacity, const RValue* value) {
  ToText(cursor, start, capacity, value);
}

// ---------------------------------------------------------------------------
// Byte form

void RValue_WriteToBuffer(const RValue* value, IValueStream* buffer) {
  ByteFormSink sink{{}, buffer};
  RValue_WriteNested(value, sink);
}

int RValue_ReadFromBuffer(RValue* value, IValueStream* buffer) {
  ByteFormSource source{buffer};
  if (RValue_ReadNested(value, source)) return 1;
  // Whatever was built so far (a partly read array, a text) is released.
  RValue_Free(value);
  return 0;
}
