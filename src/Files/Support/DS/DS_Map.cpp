/*
 * Each entry is a block of its own that holds slot copies of a key and a value, and a hash node
 * points to it. Lookups, additions and removals go through the key's CRC to one bucket, while
 * iteration, text output and copying walk the buckets from 0 to the mask. Stored values are
 * claimed under the map's serial, which teardown later gives to the releaser along with each
 * value. The functions at the end serve other subsystems, which know a map by its pool index, or
 * by index and serial when they keep it longer.
 */
#include "Files/Support/DS/DS_Map.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Support/Support_Hash.h"
#include "Memory/MemoryManager.h"

namespace {

// Doubles from 1 until n is reached, so 5 gives 8 and 4096 stays 4096. The upper limit is tested
// first, which also keeps the shift from running into the sign bit for a huge n.
int32_t BucketCountFor(int32_t n) {
  if (n < 1) return CDS_Map::kDefaultBuckets;
  if (n >= CDS_Map::kMaxBuckets) return CDS_Map::kMaxBuckets;
  int32_t buckets = 1;
  while (buckets < n) buckets <<= 1;
  return buckets;
}

// The exact match of find_next and find_previous: the given kind word against
// the stored key's kind, reals without epsilon, strings by strcmp (a null text
// as ""). Keys of other kinds never match.
bool KeyMatches(const RValue* stored, const RValue* key) {
  if (key->kind != (stored->kind & VALUE_KIND_MASK)) return false;
  if (key->kind == VALUE_REAL) return stored->val == key->val;
  if (key->kind == VALUE_STRING) {
    const char* const a = stored->pString != nullptr ? stored->pString : "";
    const char* const b = key->pString != nullptr ? key->pString : "";
    return std::strcmp(a, b) == 0;
  }
  return false;
}

// Two digits per byte, high half first, so "A" (0x41) becomes 41. The bytes are read as unsigned
// because a negative char would index outside the digit table. A null text adds nothing, just like
// an empty one.
void AppendHexText(std::string* out, const char* text) {
  static const char kDigits[] = "0123456789ABCDEF";
  if (text == nullptr) return;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    out->push_back(kDigits[*p >> 4]);
    out->push_back(kDigits[*p & 15]);
  }
}

void AppendTextKey(std::string* out, const RValue* v) {
  if (v->kind == VALUE_STRING) {
    AppendHexText(out, v->pString);
  } else {
    DS_WriteHex64(out, DS_PayloadBits(v));
  }
}

}  // namespace

CDS_Map::CDS_Map() : CDS_Map(kDefaultBuckets) {}

CDS_Map::CDS_Map(int32_t buckets)
    : m_pHash(new Hash<DS_MapEntry>(BucketCountFor(buckets))),
      m_Serial(DS_NewSerial()),
      m_OwnerSerial(0),
      m_Busy(false) {}

CDS_Map::~CDS_Map() {
  // The entries go first, while the table still exists to be walked.
  DestroyNested();
  delete m_pHash;
  m_pHash = nullptr;
}

// The payload is laid out low byte first by shifts, so the hash does not depend on the machine's
// byte order. The real 1.0 is hashed as 00 00 00 00 00 00 F0 3F. Since the bits count and not the
// number, 0.0 and -0.0 hash differently.
uint32_t CDS_Map::HashKey(const RValue* key) {
  if (key->kind == VALUE_STRING) return CRC32_String(key->pString);
  const uint64_t bits = DS_PayloadBits(key);
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(bits >> (8 * i));
  return CRC32_Buffer(bytes, 8);
}

DS_MapEntry* CDS_Map::NewEntry(const RValue* key, const RValue* value) {
  auto* const entry = static_cast<DS_MapEntry*>(
      MemoryManager::Alloc(sizeof(DS_MapEntry), __FILE__, __LINE__, MemoryFill::Zero));
  DS_SlotCopy(&entry->key, key);
  DS_SlotCopy(&entry->value, value);
  return entry;
}

void CDS_Map::FreeEntry(DS_MapEntry* entry) {
  DS_SlotFree(&entry->key);
  DS_SlotFree(&entry->value);
  MemoryManager::Free(entry);
}

void CDS_Map::Link(DS_MapEntry* entry, uint32_t hash) { m_pHash->Insert(int32_t(hash), entry); }

// The full 32-bit hash is compared before the key, as a bucket also holds entries whose hashes
// agree only in the masked bits. With 4096 buckets, hashes 0x1678 and 0x2678 both land in bucket
// 0x678. RValue_Equal then separates keys whose CRCs collide.
HashNode<DS_MapEntry>* CDS_Map::FindNode(const RValue* key) const {
  const int32_t hash = int32_t(HashKey(key));
  for (HashNode<DS_MapEntry>* node = m_pHash->BucketOf(hash)->m_pFirst; node != nullptr;
       node = node->m_pNext) {
    if (node->m_Key == hash && RValue_Equal(&node->m_pValue->key, key)) return node;
  }
  return nullptr;
}

DS_MapEntry* CDS_Map::Find(const RValue* key) const {
  HashNode<DS_MapEntry>* const node = FindNode(key);
  return node != nullptr ? node->m_pValue : nullptr;
}

int CDS_Map::Add(const RValue* key, const RValue* value) {
  if (Find(key) != nullptr) return 0;
  DS_MapEntry* const entry = NewEntry(key, value);
  Link(entry, HashKey(key));
  // The claim is made on the stored copy, once the entry is in the table.
  DS_ClaimNested(&entry->value, m_Serial);
  return 1;
}

// The key is overwritten along with the value, but the node stays where it is. That is sound
// because Find matched on the same hash, so the new key belongs to the same bucket.
void CDS_Map::Set(const RValue* key, const RValue* value, RValue* previous) {
  DS_MapEntry* const entry = Find(key);
  if (entry == nullptr) {
    if (previous != nullptr) DS_CopyOut(previous, value);
    Add(key, value);
    return;
  }
  // The old value must be copied out before the slot is overwritten.
  if (previous != nullptr) DS_CopyOut(previous, &entry->value);
  DS_SlotCopy(&entry->key, key);
  DS_SlotCopy(&entry->value, value);
  DS_ClaimNested(&entry->value, m_Serial);
}

int CDS_Map::Replace(const RValue* key, const RValue* value) {
  DS_MapEntry* const entry = Find(key);
  if (entry == nullptr) {
    Add(key, value);
    return 0;
  }
  DS_SlotCopy(&entry->value, value);
  DS_ClaimNested(&entry->value, m_Serial);
  return 1;
}

void CDS_Map::Delete(const RValue* key) {
  HashNode<DS_MapEntry>* const node = FindNode(key);
  if (node == nullptr) return;
  DS_MapEntry* const entry = node->m_pValue;
  // The node goes before the entry it points to. No releaser takes part here, which is why a
  // nested structure outlives its entry.
  m_pHash->RemoveNode(node);
  FreeEntry(entry);
}

// The key returned lies inside the entry, so it is valid only while that entry stays in the map.
// The same holds for the other key searches.
const RValue* CDS_Map::FindFirst() const {
  for (int32_t b = 0; b <= m_pHash->m_Mask; ++b) {
    const HashNode<DS_MapEntry>* const node = m_pHash->m_pBuckets[b].m_pFirst;
    if (node != nullptr) return &node->m_pValue->key;
  }
  return nullptr;
}

const RValue* CDS_Map::FindLast() const {
  for (int32_t b = m_pHash->m_Mask; b >= 0; --b) {
    const HashNode<DS_MapEntry>* const node = m_pHash->m_pBuckets[b].m_pLast;
    if (node != nullptr) return &node->m_pValue->key;
  }
  return nullptr;
}

// Scans from the first bucket each time, so stepping through a whole map this way costs time that
// grows with the square of its size. The matched flag carries over bucket borders, past empty
// buckets. With keys in the order A, B, C, the key after B is C, and the key after C is null.
const RValue* CDS_Map::FindNext(const RValue* key) const {
  bool matched = false;
  for (int32_t b = 0; b <= m_pHash->m_Mask; ++b) {
    for (const HashNode<DS_MapEntry>* node = m_pHash->m_pBuckets[b].m_pFirst; node != nullptr;
         node = node->m_pNext) {
      if (matched) return &node->m_pValue->key;
      matched = KeyMatches(&node->m_pValue->key, key);
    }
  }
  return nullptr;
}

// Null means either that the key is the first one or that it was not found; the caller cannot tell
// which.
const RValue* CDS_Map::FindPrevious(const RValue* key) const {
  const RValue* previous = nullptr;
  for (int32_t b = 0; b <= m_pHash->m_Mask; ++b) {
    for (const HashNode<DS_MapEntry>* node = m_pHash->m_pBuckets[b].m_pFirst; node != nullptr;
         node = node->m_pNext) {
      if (KeyMatches(&node->m_pValue->key, key)) return previous;
      previous = &node->m_pValue->key;
    }
  }
  return nullptr;
}

// Empties the table and frees nodes and entries. With a releaser, each value is shown to it before
// the entry is freed; with null, nested structures are left alone.
void CDS_Map::ReleaseValues(DS_NestedReleaser* releaser) {
  for (int32_t b = 0; b <= m_pHash->m_Mask; ++b) {
    HashBucket<DS_MapEntry>* const bucket = &m_pHash->m_pBuckets[b];
    HashNode<DS_MapEntry>* node = bucket->m_pFirst;
    // The bucket is emptied before its chain is freed, so the table holds no pointer to a freed
    // node.
    bucket->m_pFirst = nullptr;
    bucket->m_pLast = nullptr;
    while (node != nullptr) {
      HashNode<DS_MapEntry>* const next = node->m_pNext;
      DS_MapEntry* const entry = node->m_pValue;
      MemoryManager::Free(node);
      --m_pHash->m_Count;
      if (releaser != nullptr) releaser->Collect(&entry->value, m_Serial);
      FreeEntry(entry);
      node = next;
    }
  }
}

// The releaser only collects during the walk and runs afterwards, when this map is already empty.
// The earlier busy state is put back instead of false, so a call made while the map was already
// busy does not end that state too soon.
void CDS_Map::DestroyNested() {
  const bool wasBusy = m_Busy;
  m_Busy = true;
  DS_NestedReleaser releaser;
  ReleaseValues(&releaser);
  releaser.Run();
  m_Busy = wasBusy;
}

void CDS_Map::RemoveAll() { ReleaseValues(nullptr); }

// Hashes are computed again and each entry is linked by this map's own mask, so the two maps may
// have different bucket counts. No lookup is needed as the map starts empty. DS_ClaimNested is
// left out on purpose: calling it would take the nested structures from the source.
void CDS_Map::Assign(const CDS_Map* source) {
  if (source == this) return;
  RemoveAll();
  for (int32_t b = 0; b <= source->m_pHash->m_Mask; ++b) {
    for (const HashNode<DS_MapEntry>* node = source->m_pHash->m_pBuckets[b].m_pFirst;
         node != nullptr; node = node->m_pNext) {
      const DS_MapEntry* const from = node->m_pValue;
      Link(NewEntry(&from->key, &from->value), HashKey(&from->key));
    }
  }
}

int CDS_Map::AddKeyValue(CDS_Map* map, const char* key, const char* text, double real) {
  RValue k;
  k.flags = 0;
  RValue_SetString(&k, key);
  RValue v;
  v.flags = 0;
  if (text != nullptr) {
    RValue_SetString(&v, text);
  } else {
    RValue_SetReal(&v, real);
  }
  const int added = map->Add(&k, &v);
  // The entry holds its own copies, so both temporaries are freed whether or not the key was
  // added.
  RValue_Free(&k);
  RValue_Free(&v);
  return added;
}

// Entries are type:key:value, joined by commas. Bit 0 of the type marks a string key and bit 1 a
// string value, so "a" with "b" is written 3:61:62. Every other kind is written as its payload
// bits and comes back from ReadText as a real.
char* CDS_Map::WriteText() const {
  std::string text;
  bool first = true;
  for (int32_t b = 0; b <= m_pHash->m_Mask; ++b) {
    for (const HashNode<DS_MapEntry>* node = m_pHash->m_pBuckets[b].m_pFirst; node != nullptr;
         node = node->m_pNext) {
      const DS_MapEntry* const entry = node->m_pValue;
      if (!first) text.push_back(',');
      first = false;
      const int type = (entry->key.kind == VALUE_STRING ? 1 : 0) + (entry->value.kind == VALUE_STRING ? 2 : 0);
      text.push_back(char('0' + type));
      text.push_back(':');
      AppendTextKey(&text, &entry->key);
      text.push_back(':');
      AppendTextKey(&text, &entry->value);
    }
  }
  return MemoryManager_StrDup(text.c_str(), __FILE__, __LINE__);
}

void CDS_Map::ReadText(const char* text) {
  // Runs before the null test, so a null text leaves an empty map.
  RemoveAll();
  if (text == nullptr) return;
  const char* p = text;
  // Every step stops at the terminator, so a damaged text ends the walk early
  // and never reads past it.
  auto skip = [&p]() {
    if (*p != '\0') ++p;
  };
  auto readPart = [&p](bool isString, RValue* out) {
    out->flags = 0;
    if (isString) {
      out->pString = DS_ReadHexText(&p);
      out->kind = VALUE_STRING;
    } else {
      const uint64_t bits = DS_ReadHex64(&p);
      std::memcpy(&out->val, &bits, sizeof bits);
      out->kind = VALUE_REAL;
    }
  };
  while (*p != '\0') {
    const int type = *p - '0';
    // One step passes the type digit, the next the colon.
    skip();
    skip();
    RValue key;
    RValue value;
    readPart((type & 1) != 0, &key);
    skip();
    readPart((type & 2) != 0, &value);
    auto* const entry = static_cast<DS_MapEntry*>(
        MemoryManager::Alloc(sizeof(DS_MapEntry), __FILE__, __LINE__, MemoryFill::Zero));
    // The parts move into the entry as they are, so the entry now owns the decoded text and the
    // locals must not be freed. Linking is done without a lookup: a key that occurs twice in the
    // text gives two entries.
    entry->key = key;
    entry->value = value;
    Link(entry, HashKey(&entry->key));
    if (*p == '\0') break;
    skip();
  }
}

// ---------------------------------------------------------------------------
// Maps for the other subsystems

int32_t DS_Map_CreateFromPairs(int count, ...) {
  CDS_Map* const map = new CDS_Map();
  va_list args;
  va_start(args, count);
  for (int i = 0; i < count; ++i) {
    const char* const key = va_arg(args, const char*);
    const double real = va_arg(args, double);
    const char* const text = va_arg(args, const char*);
    CDS_Map::AddKeyValue(map, key, text, real);
  }
  va_end(args);
  const int32_t index = g_DS.maps.Store(map);
  // A negative index means the pool did not take the map, so it is still owned here.
  if (index < 0) delete map;
  return index;
}

CDS_Map* DS_Map_Get(int32_t index) { return g_DS.maps.Get(index); }

DS_MapHold DS_Map_Hold(int32_t index) {
  const CDS_Map* const map = g_DS.maps.Get(index);
  return {index, map != nullptr ? map->m_Serial : 0};
}

// Serial 0 stands for no map, so a hold taken from an empty index never matches.
CDS_Map* DS_Map_Held(const DS_MapHold& hold) {
  CDS_Map* const map = g_DS.maps.Get(hold.index);
  return map != nullptr && hold.serial != 0 && map->m_Serial == hold.serial ? map : nullptr;
}

void DS_Map_DestroyHeld(const DS_MapHold& hold) {
  // The index is checked against the serial first, then the map is detached from the pool and
  // deleted.
  if (DS_Map_Held(hold) != nullptr) delete g_DS.maps.Detach(hold.index);
}

void DS_Map_AddReal(int32_t index, const char* key, double value) {
  CDS_Map* const map = g_DS.maps.Get(index);
  if (map != nullptr) CDS_Map::AddKeyValue(map, key, nullptr, value);
}

void DS_Map_AddString(int32_t index, const char* key, const char* value) {
  CDS_Map* const map = g_DS.maps.Get(index);
  if (map == nullptr) return;
  if (value != nullptr) {
    CDS_Map::AddKeyValue(map, key, value, 0.0);
  } else {
    // A null text is still a string value (without text).
    RValue k;
    k.flags = 0;
    RValue_SetString(&k, key);
    RValue v;
    v.flags = 0;
    RValue_SetString(&v, nullptr);
    map->Add(&k, &v);
    RValue_Free(&k);
  }
}

void DS_Map_Destroy(int32_t index) {
  // An index out of range raises the runtime error, unlike the two adding functions above, which
  // ignore an index without a map.
  if (!g_DS.maps.InRange(index)) {
    Code_RuntimeError(DS_ERROR_NO_INDEX, false);
    return;
  }
  delete g_DS.maps.Detach(index);
}
