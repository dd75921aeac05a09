// Objects: the object table, the OBJT chunk loader, the preparation of the
// objects' event code, the operations game code uses on objects, and the
// per-event object lists through which the game step finds the objects that
// have an event at all (with the list of object pairs with collision events).
//
// Chunk loaders take the chunk body, its length and the file base; offsets in
// the body count from the base (see Files/Base/GameFile.h for bounded
// reading).
#pragma once

#include <cstdint>

class CObject;

struct ObjectTableState {
  // One more than the highest index the game file or object_add has used.
  int32_t count = 0;
  // The walks of the per-event lists and of the collision pairs under way
  // (ObjectListWalk): a rebuild then leaves the walked blocks as they are.
  int32_t listWalks = 0;
};
extern ObjectTableState g_Objects;

void Object_Init();
// Reads the OBJT chunk; a damaged record or a parent chain that loops marks
// the game file damaged (the load then fails).
int Object_Load(uint8_t* body, uint32_t length, uint8_t* base);
// Parents are found through their index: this checks every chain and reports
// a loop ("Bad game file"); walks along chains are bounded in any case.
void Object_LinkParents();
int Object_Prepare();

int Object_Exists(int32_t index);
// The name, or "<undefined>".
const char* Object_Name(int32_t index);
CObject* Object_FindById(int32_t index);
// The first index in table order whose name equals the text, else -1.
int32_t Object_Find(const char* name);
// object_add: a new object "__newobject<index>"; its index.
int32_t Object_Add();
// object_delete: the object leaves the table. Its instances keep their object
// index, leave the lists of the object and its ancestors, and find no object
// from then on; descendants' instances leave the lists above it.
void Object_Delete(int32_t index);
// object_set_parent: the parent index becomes parent (negative: none). The
// instances of the object and its descendants move from the old ancestors'
// all-instances lists to the new ones', and the per-event lists are rebuilt.
// The caller has refused a parent that would close a cycle.
void Object_SetParent(CObject* obj, int32_t parent);
void Object_ClearAllInstanceLists();
void Object_Free();

// --- Per-event object lists --------------------------------------------------------------
// Rebuilt at StartGame: for kinds 0 to 10 and their filled subtypes, the
// indices of the objects that have the event themselves or by a parent.
constexpr int32_t kObjectListSubtypes = 256;
// An event of a pass can rebuild the lists (object_set_parent,
// object_event_clear): while a walk holds a list, a rebuild writes new blocks
// and keeps the walked ones, unchanged, until the last walk ends, so the rest
// of a pass follows the lists as they were when it began and the next pass
// follows the new ones.
void Object_Lists_Build();
void Object_Lists_Free();
// The list of (kind, subtype): its entries and count (0 for none). The entries
// stay as they are while an ObjectListWalk lives.
const int32_t* Object_EventList(int32_t kind, int32_t subtype, int32_t* count);

// Held by every walk of a per-event list or of the collision pairs that runs
// game code between its reads.
struct ObjectListWalk {
  ObjectListWalk() { ++g_Objects.listWalks; }
  ~ObjectListWalk();
  ObjectListWalk(const ObjectListWalk&) = delete;
  ObjectListWalk& operator=(const ObjectListWalk&) = delete;
};

struct ObjectCollisionPair {
  int32_t first;
  int32_t second;
};
// The unordered object pairs with a collision event, in the order found.
const ObjectCollisionPair* Object_CollisionPairs(int32_t* count);
