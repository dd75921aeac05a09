// CDS_Map: key/value pairs in a hash table whose bucket count is fixed when
// the map is made (ds_map). Keys are hashed by CRC-32: a string key by its
// text, any other key by its 8 payload bytes; so 1 and "1" are different keys,
// and two reals are one key only when their bytes are equal. Iteration runs
// over the buckets in order, each bucket in order of addition. A value may
// carry DS_MARK_LIST or DS_MARK_MAP, making the map the owner of that nested
// structure.
#pragma once

#include <cstdint>

#include "Files/Support/DS/Support_Data_Structures.h"
#include "Memory/Hash.h"

struct DS_MapEntry {
  RValue key;
  RValue value;
};

class CDS_Map : public DS_Object {
 public:
  static constexpr int32_t kDefaultBuckets = 4096;
  static constexpr int32_t kMaxBuckets = 1 << 20;

  Hash<DS_MapEntry>* m_pHash;  // node keys are the 32-bit hashes
  int64_t m_Serial;            // this map's own serial
  int64_t m_OwnerSerial;       // serial of the list or map that owns this one, 0 for none
  bool m_Busy;                 // being cleared: not destroyed as a nested structure meanwhile

  CDS_Map();
  // n buckets: a count below 1 gives the default 4096, any other is rounded
  // up to a power of two (at most kMaxBuckets), so hash & mask stays inside.
  explicit CDS_Map(int32_t buckets);
  ~CDS_Map();
  CDS_Map(const CDS_Map&) = delete;
  CDS_Map& operator=(const CDS_Map&) = delete;

  static uint32_t HashKey(const RValue* key);

  // The entry whose key equals key (same hash and RValue_Equal), else null.
  DS_MapEntry* Find(const RValue* key) const;
  int Exists(const RValue* key) const { return Find(key) != nullptr ? 1 : 0; }
  // Present: nothing, 0. Absent: a new entry at the end of its bucket, 1.
  int Add(const RValue* key, const RValue* value);
  // Present: previous gets its value, then key and value are replaced.
  // Absent: previous gets the new value and the pair is added.
  // previous, when given, must hold no payload.
  void Set(const RValue* key, const RValue* value, RValue* previous);
  // Present: the value replaced, 1. Absent: added, 0.
  int Replace(const RValue* key, const RValue* value);
  // Removes the entry; a nested structure its value owns is kept.
  void Delete(const RValue* key);
  // Keys of the first and last entries in iteration order, or null.
  const RValue* FindFirst() const;
  const RValue* FindLast() const;
  // Key after / before the first entry whose key matches exactly (reals
  // without epsilon, strings by strcmp), or null.
  const RValue* FindNext(const RValue* key) const;
  const RValue* FindPrevious(const RValue* key) const;
  int32_t Size() const { return m_pHash->m_Count; }
  int Empty() const { return m_pHash->m_Count == 0 ? 1 : 0; }
  // Destroys the nested structures the map owns, then removes every entry.
  void DestroyNested();
  // Removes every entry; nested structures are kept.
  void RemoveAll();
  // Replaces this map's entries by copies of the source's (marks included,
  // nested structures still owned by the source). Onto itself: nothing.
  void Assign(const CDS_Map* source);

  // A string key with a string value (text given) or a real value.
  static int AddKeyValue(CDS_Map* map, const char* key, const char* text, double real);

  // The map text form (a new block; "" for an empty map). Reading never
  // refuses a text: what the characters spell becomes entries.
  char* WriteText() const;
  void ReadText(const char* text);

  // Teardown step of DS_NestedReleaser.
  void ReleaseValues(DS_NestedReleaser* releaser);

 private:
  void Link(DS_MapEntry* entry, uint32_t hash);
  static DS_MapEntry* NewEntry(const RValue* key, const RValue* value);
  static void FreeEntry(DS_MapEntry* entry);
  HashNode<DS_MapEntry>* FindNode(const RValue* key) const;
};

// Maps for the other subsystems. Each returns or takes a map pool index.
// count triples follow: (const char* key, double real, const char* text or
// null); a text makes the value a string, else the real is the value. The
// first pair of a key wins. The reals must be passed as doubles.
int32_t DS_Map_CreateFromPairs(int count, ...);
// Add into the map at index (nothing when it names no map).
void DS_Map_AddReal(int32_t index, const char* key, double value);
void DS_Map_AddString(int32_t index, const char* key, const char* value);
// As ds_map_destroy.
void DS_Map_Destroy(int32_t index);
// The map at index, or null.
CDS_Map* DS_Map_Get(int32_t index);

// A map held past the call that made it (an event's map, a request's header
// map): its index and its serial. Game code may destroy the map and get the
// index again for a map of its own; the serial tells the two apart.
struct DS_MapHold {
  int32_t index = -1;
  int64_t serial = 0;
};
// The hold of the map at index (serial 0 when there is none).
DS_MapHold DS_Map_Hold(int32_t index);
// The held map while the index still names it, else null.
CDS_Map* DS_Map_Held(const DS_MapHold& hold);
// Destroys the held map; nothing when it is gone, whatever holds its index now.
void DS_Map_DestroyHeld(const DS_MapHold& hold);
