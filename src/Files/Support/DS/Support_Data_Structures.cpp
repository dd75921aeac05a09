#include "Files/Support/DS/Support_Data_Structures.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Files/Base/MemoryStream.h"
#include "Files/Code/Code_RValueNested.h"
#include "Files/Support/DS/DS_Grid.h"
#include "Files/Support/DS/DS_List.h"
#include "Files/Support/DS/DS_Map.h"
#include "Files/Support/DS/DS_Priority.h"
#include "Files/Support/DS/DS_Queue.h"
#include "Files/Support/DS/DS_Stack.h"
#include "Memory/MemoryManager.h"

DSState g_DS = {{0, nullptr, 0, 0}, {0, nullptr, 0, 0}, {0, nullptr, 0, 0}, {0, nullptr, 0, 0}, {0, nullptr, 0, 0}, {0, nullptr, 0, 0}};
double DS_Epsilon = 1e-08;

namespace {

int64_t g_NextSerial = 1;

// A double narrowed to single precision; values beyond the float range become
// infinities, as the hardware conversion gives, without undefined behaviour.
float ToSingle(double x) {
  if (x > double(FLT_MAX)) return INFINITY;
  if (x < -double(FLT_MAX)) return -INFINITY;
  return float(x);
}

bool IsNumberKind(const RValue* v) {
  const uint32_t kind = v->kind & VALUE_KIND_MASK;
  return kind == VALUE_REAL || kind == VALUE_INT64 || kind == VALUE_INT32;
}

}  // namespace

void* DS_Object::operator new(std::size_t size) {
  return MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, MemoryFill::Zero);
}

void DS_Object::operator delete(void* p) { MemoryManager::Free(p); }

// ---------------------------------------------------------------------------
// Pools

template <typename T>
int32_t DS_Pool<T>::TakeIndex() {
  for (int32_t i = firstFree; i < count; ++i) {
    if (slots[i] == nullptr) {
      firstFree = i;
      return i;
    }
  }
  // Slot arrays stay far below the memory manager's limit.
  constexpr int32_t kMost = 0x7FFFFFFF / int32_t(sizeof(T*)) - 16;
  if (count >= kMost) return -1;
  if (count >= capacity) {
    // Growing by a part of the size, not by 16 alone, keeps a million
    // structures from copying the table a million / 16 times.
    int32_t grown = count + (count / 2 > 16 ? count / 2 : 16);
    if (grown > kMost) grown = kMost;
    MemoryManager::Resize(&slots, uint32_t(grown) * uint32_t(sizeof(T*)), __FILE__, __LINE__);
    capacity = grown;
  }
  slots[count] = nullptr;
  firstFree = count;
  return count++;
}

template <typename T>
int32_t DS_Pool<T>::Store(T* obj) {
  const int32_t index = TakeIndex();
  if (index >= 0) slots[index] = obj;
  return index;
}

namespace {

// Each structure is taken out of its slot before it goes, so the nested
// structures it owns are taken out of theirs and never destroyed twice.
template <typename T>
void FreePool(DS_Pool<T>& pool) {
  for (int32_t i = 0; i < pool.count; ++i) delete pool.Detach(i);
  MemoryManager::Free(pool.slots);
  pool.slots = nullptr;
  pool.capacity = 0;
  pool.count = 0;
  pool.firstFree = 0;
}

}  // namespace

void DS_FreeAll() {
  FreePool(g_DS.maps);
  FreePool(g_DS.lists);
  FreePool(g_DS.stacks);
  FreePool(g_DS.queues);
  FreePool(g_DS.grids);
  FreePool(g_DS.priorities);
}

template struct DS_Pool<CDS_Map>;
template struct DS_Pool<CDS_List>;
template struct DS_Pool<CDS_Stack>;
template struct DS_Pool<CDS_Queue>;
template struct DS_Pool<CDS_Grid>;
template struct DS_Pool<CDS_Priority>;

int32_t DS_Stack_New() {
  CDS_Stack* const stack = new CDS_Stack();
  const int32_t index = g_DS.stacks.Store(stack);
  if (index < 0) delete stack;
  return index;
}

int32_t DS_Grid_New(int32_t width, int32_t height) {
  CDS_Grid* const grid = new CDS_Grid(width, height);
  const int32_t index = g_DS.grids.Store(grid);
  if (index < 0) delete grid;
  return index;
}

int32_t DS_List_NewIndex() { return g_DS.lists.TakeIndex(); }
int32_t DS_Map_NewIndex() { return g_DS.maps.TakeIndex(); }

CDS_Stack** DS_Stack_GetPool(int32_t* count) {
  *count = g_DS.stacks.count;
  return g_DS.stacks.slots;
}

CDS_Queue** DS_Queue_GetPool(int32_t* count) {
  *count = g_DS.queues.count;
  return g_DS.queues.slots;
}

CDS_Priority** DS_Priority_GetPool(int32_t* count) {
  *count = g_DS.priorities.count;
  return g_DS.priorities.slots;
}

CDS_Grid** DS_Grid_GetPool(int32_t* count) {
  *count = g_DS.grids.count;
  return g_DS.grids.slots;
}

// ---------------------------------------------------------------------------
// Comparison

void DS_SetEpsilon(double x) { DS_Epsilon = std::fabs(x); }

int DS_CompareValues(const RValue* a, const RValue* b) {
  if (a->kind == VALUE_REAL && b->kind == VALUE_REAL) {
    const float d = ToSingle(a->val) - ToSingle(b->val);
    if (double(std::fabs(d)) < DS_Epsilon) return 0;
    return d < 0.0f ? -1 : 1;
  }
  if (a->kind == VALUE_STRING && b->kind == VALUE_STRING) {
    if (a->pString == nullptr || b->pString == nullptr) return 1;
    const int c = std::strcmp(a->pString, b->pString);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return a->kind == VALUE_REAL ? -1 : 1;
}

bool DS_ValuesEqual(const RValue* a, const RValue* b) {
  if (a->kind == VALUE_REAL && b->kind == VALUE_REAL) {
    const float d = ToSingle(a->val) - ToSingle(b->val);
    return DS_Epsilon > double(std::fabs(d));
  }
  if (a->kind == VALUE_STRING && b->kind == VALUE_STRING) {
    return a->pString != nullptr && b->pString != nullptr && std::strcmp(a->pString, b->pString) == 0;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Slots

void DS_SlotCopy(RValue* slot, const RValue* value) {
  if (slot == value) return;
  // The copy is made before the slot is released: the value may live inside
  // an array that only the slot keeps alive.
  RValue copy;
  copy.v64 = 0;
  copy.flags = 0;
  RValue_Copy(&copy, value);
  RValue_Free(slot);
  slot->v64 = copy.v64;
  slot->kind = copy.kind;
}

void DS_SlotFree(RValue* slot) { RValue_Free(slot); }

void DS_CopyOut(RValue* result, const RValue* slot) {
  result->v64 = 0;
  RValue_Copy(result, slot);
  result->kind &= VALUE_KIND_MASK;
}

uint64_t DS_PayloadBits(const RValue* value) {
  switch (value->kind & VALUE_KIND_MASK) {
    case VALUE_REAL:
    case VALUE_INT64:
    case VALUE_STRING:
    case VALUE_ARRAY:
    case VALUE_PTR:
      return uint64_t(value->v64);
    case VALUE_INT32:
      return uint64_t(uint32_t(value->v32));
    default:
      return 0;
  }
}

bool DS_GrowSlots(RValue** items, int64_t slots) {
  if (slots < 0 || slots > DS_MAX_SLOTS) return false;
  if (slots == 0) return true;
  MemoryManager::Resize(items, uint32_t(slots) * uint32_t(sizeof(RValue)), __FILE__, __LINE__);
  return true;
}

void DS_ReleaseSlots(RValue* items, int32_t from) {
  if (items == nullptr) return;
  const uint32_t held = MemoryManager::GetSize(items) / uint32_t(sizeof(RValue));
  for (uint32_t i = uint32_t(from < 0 ? 0 : from); i < held; ++i) DS_SlotFree(&items[i]);
}

void DS_FreeSlots(RValue* items) {
  DS_ReleaseSlots(items, 0);
  MemoryManager::Free(items);
}

// ---------------------------------------------------------------------------
// Arguments

int32_t DS_ReadIndex(const RValue* arg) {
  if (!IsNumberKind(arg)) return -1;
  return Real_IndexRoundToInt32(RValue_AsReal(arg));
}

int32_t DS_TruncIndex(const RValue* arg) {
  if (!IsNumberKind(arg)) return -1;
  return Real_IndexToInt32(RValue_AsReal(arg));
}

double DS_ArgReal(const RValue* arg) { return RValue_AsReal(arg); }

// ---------------------------------------------------------------------------
// Nested structures

int64_t DS_NewSerial() { return g_NextSerial++; }

void DS_ClaimNested(const RValue* value, int64_t holderSerial) {
  if (!DS_IsMarked(value->kind)) return;
  const int32_t index = Real_IndexToInt32(value->val);
  if ((value->kind & DS_MARK_MAP) != 0) {
    CDS_Map* const map = g_DS.maps.Get(index);
    if (map != nullptr) map->m_OwnerSerial = holderSerial;
  } else {
    CDS_List* const list = g_DS.lists.Get(index);
    if (list != nullptr) list->m_OwnerSerial = holderSerial;
  }
}

void DS_NestedReleaser::Collect(const RValue* value, int64_t holderSerial) {
  if (!DS_IsMarked(value->kind)) return;
  const int32_t index = Real_IndexToInt32(value->val);
  if ((value->kind & DS_MARK_MAP) != 0) {
    CDS_Map* const map = g_DS.maps.Get(index);
    if (map != nullptr && map->m_OwnerSerial == holderSerial && !map->m_Busy) {
      m_maps.push_back(g_DS.maps.Detach(index));
    }
  } else {
    CDS_List* const list = g_DS.lists.Get(index);
    if (list != nullptr && list->m_OwnerSerial == holderSerial && !list->m_Busy) {
      m_lists.push_back(g_DS.lists.Detach(index));
    }
  }
}

void DS_NestedReleaser::Run() {
  // Each structure is emptied here (collecting what it owns) before it is
  // deleted, so its destructor finds nothing more to release.
  while (!m_lists.empty() || !m_maps.empty()) {
    if (!m_lists.empty()) {
      CDS_List* const list = m_lists.back();
      m_lists.pop_back();
      list->ReleaseValues(this);
      delete list;
    } else {
      CDS_Map* const map = m_maps.back();
      m_maps.pop_back();
      map->ReleaseValues(this);
      delete map;
    }
  }
}

// ---------------------------------------------------------------------------
// Versioned text forms

namespace {

// The text form of one value (kind word and payload) for the nested walk.
struct TextFormSink : RValueNestedSink {
  MemoryStream* stream;
  void Value(const RValue* value) {
    stream->WriteInteger(int32_t(value->kind));
    if (value->kind == VALUE_REAL) stream->WriteReal(value->val);
    if (value->kind == VALUE_STRING) stream->WriteString(value->pString);
    // An array's rows follow; any other kind word: the kind word alone.
  }
  void Count(int32_t n) { stream->WriteInteger(n); }
};

}  // namespace

void DS_WriteValue(MemoryStream* stream, const RValue* value) {
  TextFormSink sink{{}, stream};
  RValue_WriteNested(value, sink);
}

char* DS_StreamToText(MemoryStream* stream) {
  char* const text = stream->ToHexString();
  return text != nullptr ? text : MemoryManager_StrDup("", __FILE__, __LINE__);
}

bool DS_TextReader::Open(const char* text, int32_t version) {
  if (text == nullptr) return false;
  // The writers give whole pairs of hexadecimal digits and nothing else: any
  // other character, or a digit without its pair, is no text of theirs.
  size_t length = 0;
  for (; text[length] != '\0'; ++length) {
    if (std::isxdigit(static_cast<unsigned char>(text[length])) == 0) return false;
  }
  if (length % 2 != 0) return false;
  m_Stream.FromHexString(text);
  return ReadInt() == version;
}

bool DS_TextHasVersion(const char* text, int32_t version) {
  if (text == nullptr) return false;
  uint32_t word = 0;
  for (int i = 0; i < 8; ++i) {
    const char c = text[i];
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
    const uint32_t digit = uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    // Byte i / 2, least significant first; its high nibble first.
    word |= digit << (8 * (i / 2) + (i % 2 == 0 ? 4 : 0));
  }
  return int32_t(word) == version;
}

bool DS_TextReader::ReadBytes(void* out, int64_t n) {
  const int64_t left = m_Stream.Remaining();
  if (left < n) {
    // Not wholly there: read as zero, and nothing after it is there either.
    std::memset(out, 0, size_t(n));
    m_Stream.SetPosition(m_Stream.GetSize());
    return false;
  }
  m_Stream.Read(out, n);
  return true;
}

int32_t DS_TextReader::ReadInt() {
  uint8_t b[4];
  ReadBytes(b, 4);
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

double DS_TextReader::ReadReal() {
  double out = 0.0;
  uint8_t b[8];
  if (ReadBytes(b, 8)) std::memcpy(&out, b, 8);
  return out;
}

// A 32-bit length and that many bytes into a new text; length 0, or bytes
// that are not all there, give no text.
bool DS_TextReader::ReadText(char** out) {
  *out = nullptr;
  const int32_t length = ReadInt();
  if (length < 0) return false;
  if (length == 0) return true;
  if (m_Stream.Remaining() < length) {
    m_Stream.SetPosition(m_Stream.GetSize());
    return true;
  }
  char* const text =
      static_cast<char*>(MemoryManager::Alloc(uint32_t(length) + 1, __FILE__, __LINE__, MemoryFill::Uninitialised));
  m_Stream.Read(text, length);
  text[length] = '\0';
  *out = text;
  return true;
}

bool DS_TextReader::ReadCount(int32_t* out) {
  *out = ReadInt();
  return *out >= 0 && *out <= DS_MAX_SLOTS;
}

// The normal layout of one value into a slot that holds no payload; an
// array's rows follow (RValue_ReadNested).
bool DS_TextReader::Value(RValue* slot) {
  const int32_t kind = ReadInt();
  slot->v64 = 0;
  slot->kind = uint32_t(kind);
  switch (slot->kind) {
    case VALUE_REAL:
      slot->val = ReadReal();
      return true;
    case VALUE_STRING:
      return ReadText(&slot->pString);
    case VALUE_ARRAY:
      return true;
    default:
      // A mark claims nothing: a marked real reads as a plain real 0.
      if ((slot->kind & VALUE_KIND_MASK) == VALUE_REAL) slot->kind = VALUE_REAL;
      return true;
  }
}

bool DS_TextReader::RowCount(int32_t* n) {
  *n = ReadInt();
  return *n >= 0 && *n <= DS_ARRAY_MAX_ROWS;
}

bool DS_TextReader::RowLength(int32_t* n) {
  *n = ReadInt();
  return *n >= 0 && *n <= ARRAY_INDEX_ROW_SIZE;
}

bool DS_TextReader::ReadValue(RValue* slot) {
  RValue_Free(slot);
  if (!m_Legacy) return RValue_ReadNested(slot, *this);
  // Legacy: every value has a kind word, a double and a string.
  const int32_t kind = ReadInt();
  slot->kind = uint32_t(kind);
  const double real = ReadReal();
  char* text = nullptr;
  if (!ReadText(&text)) return false;
  if (slot->kind == VALUE_REAL) {
    slot->val = real;
  } else if (slot->kind == VALUE_STRING) {
    slot->pString = text;
    text = nullptr;
  } else if ((slot->kind & VALUE_KIND_MASK) == VALUE_REAL) {
    slot->kind = VALUE_REAL;  // a mark claims nothing
  }
  MemoryManager::Free(text);
  return true;
}

void DS_AssignSlots(RValue** items, int32_t* count, int32_t* capacity, const RValue* sourceItems,
                    int32_t sourceCount, int32_t sourceCapacity) {
  if (!DS_GrowSlots(items, sourceCapacity)) return;
  DS_ReleaseSlots(*items, sourceCapacity);
  for (int32_t i = 0; i < sourceCapacity; ++i) DS_SlotCopy(&(*items)[i], &sourceItems[i]);
  *count = sourceCount;
  *capacity = sourceCapacity;
}

char* DS_WriteSlotsText(int32_t version, const RValue* items, int32_t count) {
  MemoryStream stream(0);
  stream.WriteInteger(version);
  stream.WriteInteger(count);
  for (int32_t i = 0; i < count; ++i) DS_WriteValue(&stream, &items[i]);
  return DS_StreamToText(&stream);
}

bool DS_ReadSlotsText(const char* text, int32_t version, bool legacy, RValue** items, int32_t* count) {
  DS_TextReader in(legacy);
  if (!in.Open(text, version)) return false;
  int32_t n = 0;
  if (!in.ReadCount(&n)) return false;
  RValue* read = nullptr;
  if (!DS_GrowSlots(&read, n)) return false;
  for (int32_t i = 0; i < n && !in.AtEnd(); ++i) {
    if (!in.ReadValue(&read[i])) {
      DS_FreeSlots(read);
      return false;
    }
  }
  if (!in.AtEnd()) {
    DS_FreeSlots(read);
    return false;
  }
  *items = read;
  *count = n;
  return true;
}

// ---------------------------------------------------------------------------
// Map text helpers

namespace {

inline bool IsSeparator(char c) { return c == ':' || c == ',' || c == '\0'; }

// The digit rule of the map form: below 'A' the character minus '0', else the
// character minus 55 (only upper-case letters give their hexadecimal value).
inline int DigitOf(char c) { return c < 'A' ? c - '0' : c - 55; }

}  // namespace

void DS_WriteHex64(std::string* out, uint64_t bits) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 7; i >= 0; --i) {
    const uint64_t lower = i == 7 ? bits : bits & ((uint64_t(1) << (8 * (i + 1))) - 1);
    if (lower == 0) break;
    const unsigned byte = unsigned(bits >> (8 * i)) & 0xFFu;
    out->push_back(kDigits[byte >> 4]);
    out->push_back(kDigits[byte & 15]);
  }
}

uint64_t DS_ReadHex64(const char** pos) {
  const char* p = *pos;
  uint64_t bits = 0;
  int byteIndex = 7;
  // Pairs until the separator; a lone last digit is passed over, and digits
  // beyond the eighth byte are read past without effect.
  while (!IsSeparator(p[0])) {
    if (IsSeparator(p[1])) {
      ++p;
      break;
    }
    if (byteIndex >= 0) {
      const uint64_t byte = uint64_t(uint8_t(DigitOf(p[0]) * 16 + DigitOf(p[1])));
      bits |= byte << (8 * byteIndex);
      --byteIndex;
    }
    p += 2;
  }
  *pos = p;
  return bits;
}

char* DS_ReadHexText(const char** pos) {
  const char* p = *pos;
  size_t n = 0;
  while (!IsSeparator(p[n])) ++n;
  const size_t pairs = n / 2;
  char* const text = static_cast<char*>(
      MemoryManager::Alloc(uint32_t(pairs) + 1, __FILE__, __LINE__, MemoryFill::Uninitialised));
  for (size_t i = 0; i < pairs; ++i) text[i] = char(DigitOf(p[2 * i]) * 16 + DigitOf(p[2 * i + 1]));
  text[pairs] = '\0';
  *pos = p + 2 * pairs;
  return text;
}
