/*
 * Owns the table of objects by index and, derived from it, the per-event object lists and the
 * collision pairs. Object_Load and Object_Add fill the table; Object_Lists_Build then computes the
 * lists from the events that objects have or inherit, and has to run again when these change, as
 * Object_SetParent does. The lists may be rebuilt while they are walked: the old blocks are then
 * retired, and the end of the last ObjectListWalk frees them.
 */
#include "Files/Object/Object_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Event.h"
#include "Files/Base/GameFile.h"
#include "Memory/Hash.h"
#include "Memory/MemoryManager.h"

ObjectTableState g_Objects;

namespace {

constexpr int32_t kObjectTableBuckets = 512;
constexpr int32_t kListGrowStep = 5;

// Null before Object_Init and after Object_Free; lookups then find nothing and ForEachObject
// visits nothing.
Hash<CObject>* g_pObjectTable = nullptr;

// One per-event list: object indices in ascending order.
struct ObjectEventList {
  int32_t count;
  int32_t capacity;
  int32_t* pObjects;  // memory-manager block
};
// The collision row stays empty, its entry in kFilledSubtypes being 0; collisions are kept as
// pairs instead.
ObjectEventList g_EventLists[eEventKeyRelease + 1][kObjectListSubtypes];

ObjectCollisionPair* g_pCollisionPairs = nullptr;
int32_t g_CollisionPairCount = 0;
int32_t g_CollisionPairCapacity = 0;

// Blocks of lists rebuilt while a walk held them, freed when the last walk
// ends (memory-manager blocks, in a memory-manager array).
void** g_ppRetiredLists = nullptr;
int32_t g_RetiredListCount = 0;
int32_t g_RetiredListCapacity = 0;

// Takes over the block: the caller must drop its own pointer, or the block would be freed twice. A
// list that never held anything has no block and is passed over.
void RetireBlock(void* block) {
  if (block == nullptr) return;
  if (g_RetiredListCount == g_RetiredListCapacity) {
    g_RetiredListCapacity += 64;
    MemoryManager::Resize(&g_ppRetiredLists, uint32_t(g_RetiredListCapacity) * sizeof(void*), __FILE__, __LINE__);
  }
  g_ppRetiredLists[g_RetiredListCount++] = block;
}

void FreeRetiredBlocks() {
  for (int32_t i = 0; i < g_RetiredListCount; i++) MemoryManager::Free(g_ppRetiredLists[i]);
  MemoryManager::Free(g_ppRetiredLists);
  g_ppRetiredLists = nullptr;
  g_RetiredListCount = g_RetiredListCapacity = 0;
}

// The subtypes a rebuild fills for each kind (create, destroy, alarm, step,
// collision, keyboard, mouse, other, draw, key press, key release).
constexpr int32_t kFilledSubtypes[eEventKeyRelease + 1] = {1, 1, 13, 17, 0, 129, 129, 129, 1, 129, 129};

void AppendIndex(ObjectEventList& list, int32_t index) {
  // The capacity goes 0, 5, 10 and so on, so a list reset to empty gets a new block at its first
  // entry.
  if (list.count == list.capacity) {
    list.capacity += kListGrowStep;
    MemoryManager::Resize(&list.pObjects, uint32_t(list.capacity) * sizeof(int32_t), __FILE__, __LINE__);
  }
  list.pObjects[list.count++] = index;
}

void AppendPair(int32_t first, int32_t second) {
  if (g_CollisionPairCount == g_CollisionPairCapacity) {
    g_CollisionPairCapacity += kListGrowStep;
    MemoryManager::Resize(&g_pCollisionPairs, uint32_t(g_CollisionPairCapacity) * sizeof(ObjectCollisionPair),
                          __FILE__, __LINE__);
  }
  g_pCollisionPairs[g_CollisionPairCount++] = {first, second};
}

// Finds a pair only when it is stored with the smaller index first. That is enough for
// Object_Lists_Build, which comes to (2, 5) before (5, 2).
bool HasPair(int32_t a, int32_t b) {
  const int32_t lo = a < b ? a : b;
  const int32_t hi = a < b ? b : a;
  for (int32_t i = 0; i < g_CollisionPairCount; i++) {
    if (g_pCollisionPairs[i].first == lo && g_pCollisionPairs[i].second == hi) return true;
  }
  return false;
}

// Every object of the table in table order.
template <typename Visit>
void ForEachObject(Visit visit) {
  if (g_pObjectTable == nullptr) return;
  // m_Mask is the index of the last bucket, hence the <=.
  for (int32_t b = 0; b <= g_pObjectTable->m_Mask; b++) {
    for (HashNode<CObject>* node = g_pObjectTable->m_pBuckets[b].m_pFirst; node != nullptr;) {
      // Read before the visit, so that the visitor may take its own node out.
      HashNode<CObject>* const next = node->m_pNext;
      if (!visit(node->m_pValue)) return;
      node = next;
    }
  }
}

// Both instance lists emptied; the instances of the object's own list forget
// their membership.
void EmptyInstanceLists(CObject* obj) {
  // Only the object's own list is used for this: m_AllInstances also holds instances of
  // descendants, which remain in their own object's list.
  for (SLinkedListNode<CInstance>* node = obj->m_Instances.m_pFirst; node != nullptr; node = node->m_pNext) {
    node->m_pValue->m_inObjectLists = false;
    node->m_pValue->m_listObject = -1;
  }
  obj->m_Instances.Clear();
  obj->m_AllInstances.Clear();
}

}  // namespace

void Object_Init() {
  Object_Free();
  g_pObjectTable = new Hash<CObject>(kObjectTableBuckets);
}

// Returns 1 even for a damaged table or record; the damage is reported through GameFile_Corrupt,
// and the objects read before it stay in the table.
int Object_Load(uint8_t* body, uint32_t length, uint8_t* base) {
  if (g_pObjectTable == nullptr) Object_Init();
  uint32_t count = 0;
  if (!GameFile_TableCount(body, length, &count)) {
    GameFile_Corrupt("the OBJT table runs past its chunk");
    return 1;
  }
  // Set before any record is read, because CObject::Load checks collision subtypes against it.
  g_Objects.count = int32_t(count);
  ++g_EventState.tableChanges;
  for (uint32_t i = 0; i < count; i++) {
    const uint32_t record = GameFile_U32(body + 4 + 4 * i);
    // A zero offset leaves the index without an object although the count covers it, so loops over
    // the indices must test for null.
    if (record == 0) continue;
    CObject* const obj = new CObject(int32_t(i));
    GameRecordReader file(base);
    const char* const name = file.Text(record);
    if (file.bad || obj->Load(base, record) == 0) {
      delete obj;
      char reason[96];
      std::snprintf(reason, sizeof reason, "the OBJT record of object %u does not fit the file", i);
      GameFile_Corrupt(reason);
      return 1;
    }
    // Comes after Load, whose Clear would drop the name again.
    obj->SetName(name);
    g_pObjectTable->Insert(int32_t(i), obj);
  }
  Object_LinkParents();
  return 1;
}

void Object_LinkParents() {
  // A chain without a loop meets every object at most once.
  ForEachObject([](CObject* obj) {
    // Among 4 objects a chain without a loop has at most 3 ancestors, so null is reached within
    // the 4 steps. Ending on an object instead means a loop, through obj itself or further up.
    int32_t steps = g_pObjectTable->m_Count;
    const CObject* at = obj->GetParent();
    while (at != nullptr && at != obj && steps-- > 0) at = at->GetParent();
    if (at == nullptr) return true;
    char reason[160];
    std::snprintf(reason, sizeof reason, "the parent chain of object %d (%s) loops", obj->m_index,
                  obj->m_pName != nullptr ? obj->m_pName : "");
    GameFile_Corrupt(reason);
    return false;
  });
}

int Object_Prepare() {
  DebugConsole->Output("Preparing %d objects:\n", g_Objects.count);
  int result = 1;
  ForEachObject([&result](CObject* obj) {
    DebugConsole->Output("\tObjects %d: %s\n", obj->m_index, obj->m_pName != nullptr ? obj->m_pName : "");
    g_EventState.object = obj->m_index;
    if (obj->CompileEvents() == 0) {
      result = 0;
      return false;
    }
    return true;
  });
  if (result == 0) return 0;
  Object_LinkParents();
  return 1;
}

int Object_Exists(int32_t index) { return Object_FindById(index) != nullptr ? 1 : 0; }

const char* Object_Name(int32_t index) {
  const CObject* const obj = Object_FindById(index);
  if (obj == nullptr) return "<undefined>";
  return obj->m_pName != nullptr ? obj->m_pName : "";
}

CObject* Object_FindById(int32_t index) { return g_pObjectTable != nullptr ? g_pObjectTable->Find(index) : nullptr; }

int32_t Object_Find(const char* name) {
  int32_t found = -1;
  if (name == nullptr) return -1;
  // When two objects share the name, the first in table order is found, which need not be the one
  // with the lower index.
  ForEachObject([&](CObject* obj) {
    if (obj->m_pName != nullptr && std::strcmp(obj->m_pName, name) == 0) {
      found = obj->m_index;
      return false;
    }
    return true;
  });
  return found;
}

int32_t Object_Add() {
  if (g_pObjectTable == nullptr) Object_Init();
  // Every index handed out so far lies below the count, and deletion does not lower it, so no
  // index is reused. With a count of 10 the new object gets index 10 and the name __newobject10.
  const int32_t index = g_Objects.count;
  CObject* const obj = new CObject(index);
  char name[32];
  std::snprintf(name, sizeof name, "__newobject%d", index);
  obj->SetName(name);
  g_pObjectTable->Insert(index, obj);
  g_Objects.count++;
  ++g_EventState.tableChanges;
  return index;
}

namespace {

// The instances of the object and its descendants leave (join) the
// all-instances lists of the object's ancestors.
void LinkToAncestors(CObject* obj, bool join) {
  for (SLinkedListNode<CInstance>* node = obj->m_AllInstances.m_pFirst; node != nullptr; node = node->m_pNext) {
    int32_t steps = g_Objects.count + 1;
    // Starts at the parent, so without a loop in the chain obj's own list, which is being walked,
    // does not change.
    for (CObject* ancestor = obj->GetParent(); ancestor != nullptr && steps-- > 0; ancestor = ancestor->GetParent()) {
      if (join) {
        ancestor->m_AllInstances.Add(node->m_pValue);
      } else {
        ancestor->m_AllInstances.Remove(node->m_pValue);
      }
    }
  }
}

}  // namespace

void Object_Delete(int32_t index) {
  CObject* const obj = Object_FindById(index);
  if (obj == nullptr) return;
  // Its instances could no longer reach the ancestors' lists once the object
  // is gone.
  LinkToAncestors(obj, false);
  // Only the table entry goes here; obj itself is still needed by the two calls below.
  g_pObjectTable->Delete(index, 0);
  // Its own instances forget it now; its events may still be running.
  EmptyInstanceLists(obj);
  // Comes last, since obj is not used again once it is handed over.
  Event_ReleaseObject(obj);
}

void Object_SetParent(CObject* obj, int32_t parent) {
  // The instances leave by the old chain and join by the new one. Changing the index first would
  // leave them in the former ancestors' lists.
  LinkToAncestors(obj, false);
  obj->m_parentIndex = parent < 0 ? -1 : parent;
  LinkToAncestors(obj, true);
  ++g_EventState.tableChanges;
  // Inherited events depend on the parent, so the lists and pairs of the object and its
  // descendants may have changed.
  Object_Lists_Build();
}

void Object_ClearAllInstanceLists() {
  ForEachObject([](CObject* obj) {
    EmptyInstanceLists(obj);
    return true;
  });
}

// The per-event lists and pairs are not freed here; Object_Lists_Free does that.
void Object_Free() {
  g_Objects.count = 0;
  Event_PassLookupFree();
  if (g_pObjectTable == nullptr) return;
  g_pObjectTable->Clear(1);
  delete g_pObjectTable;
  g_pObjectTable = nullptr;
}

// --- Per-event object lists ------------------------------------------------------------------

void Object_Lists_Build() {
  const bool walked = g_Objects.listWalks > 0;
  for (int32_t kind = 0; kind <= eEventKeyRelease; kind++) {
    for (ObjectEventList& list : g_EventLists[kind]) {
      if (walked) {
        RetireBlock(list.pObjects);
        // With no block and no capacity the appends below allocate afresh, and a running walk goes
        // on over its old block undisturbed.
        list = ObjectEventList{};
      }
      // Without a walk the block is kept and filled again from the start.
      list.count = 0;
    }
  }
  if (walked) {
    RetireBlock(g_pCollisionPairs);
    g_pCollisionPairs = nullptr;
    g_CollisionPairCapacity = 0;
  }
  g_CollisionPairCount = 0;
  for (int32_t kind = 0; kind <= eEventKeyRelease; kind++) {
    for (int32_t subtype = 0; subtype < kFilledSubtypes[kind]; subtype++) {
      ObjectEventList& list = g_EventLists[kind][subtype];
      for (int32_t i = 0; i < g_Objects.count; i++) {
        const CObject* const obj = Object_FindById(i);
        // FindEvent also searches the ancestors, so an object that merely inherits the event is
        // listed too. Ascending i gives the list its order.
        if (obj != nullptr && obj->FindEvent(kind, subtype) != nullptr) AppendIndex(list, i);
      }
    }
  }
  for (int32_t i = 0; i < g_Objects.count; i++) {
    if (Object_FindById(i) == nullptr) continue;
    for (int32_t j = 0; j < g_Objects.count; j++) {
      // If 2 and 5 each have an event for the other, (2, 5) is stored and (5, 2) is skipped. If
      // just 5 has one for 2, the pair is stored as (5, 2), so first is an object for which an
      // event was found.
      if (Event_Find(i, eEventCollision, j, nullptr) != nullptr && !HasPair(i, j)) AppendPair(i, j);
    }
  }
}

void Object_Lists_Free() {
  for (int32_t kind = 0; kind <= eEventKeyRelease; kind++) {
    for (ObjectEventList& list : g_EventLists[kind]) {
      MemoryManager::Free(list.pObjects);
      list = ObjectEventList{};
    }
  }
  MemoryManager::Free(g_pCollisionPairs);
  g_pCollisionPairs = nullptr;
  g_CollisionPairCount = g_CollisionPairCapacity = 0;
  // Lists and retired blocks go without a look at listWalks, so no walk may be running.
  FreeRetiredBlocks();
}

ObjectListWalk::~ObjectListWalk() {
  // Walks may nest; the blocks stay until the count is back at 0, as an outer walk may still be
  // reading one.
  if (--g_Objects.listWalks == 0 && g_RetiredListCount > 0) FreeRetiredBlocks();
}

const int32_t* Object_EventList(int32_t kind, int32_t subtype, int32_t* count) {
  if (kind < 0 || kind > eEventKeyRelease || subtype < 0 || subtype >= kObjectListSubtypes) {
    *count = 0;
    return nullptr;
  }
  *count = g_EventLists[kind][subtype].count;
  // The block may be reused or moved by the next rebuild unless listWalks is above 0 at that time,
  // so a caller whose loop can trigger one needs an ObjectListWalk.
  return g_EventLists[kind][subtype].pObjects;
}

const ObjectCollisionPair* Object_CollisionPairs(int32_t* count) {
  *count = g_CollisionPairCount;
  return g_pCollisionPairs;
}
