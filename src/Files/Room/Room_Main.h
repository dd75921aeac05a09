// Rooms: the room table (definition rooms by index, with their names), the
// room order, the id counters that the game file sets, the ROOM chunk loader,
// the compiling of creation code in games whose code is text, and the parts
// of a room change that act on a room (its run copy, its instances' create
// events and creation codes, the stored copies of persistent rooms).
//
// Chunk loaders take the chunk body, its length and the file base; offsets in
// the body count from the base (see Files/Base/GameFile.h for bounded
// reading).
#pragma once

#include <cstdint>

class CRoom;

// The room order: room indices in the order the game runs them.
struct RoomOrderState {
  int32_t count = 0;
  int32_t* pRooms = nullptr;  // memory-manager block, or null
};
extern RoomOrderState g_RoomOrder;

// Empties the room table and the room order (before the chunks are loaded).
void Room_Init();
// Reads the ROOM chunk; a record that does not fit marks the file damaged.
int Room_Load(uint8_t* body, uint32_t length, uint8_t* base);
// Sizes the room order to the count in the header body and copies the
// indices. The caller has checked that count and indices lie inside the body.
void Room_LoadOrder(const uint8_t* header, uint32_t length);
void Room_SetLastInstanceID(uint32_t id);
void Room_SetLastTileID(uint32_t id);
// The counters: the last instance id (kept with the instances,
// g_Instances.lastId) and tile id given out.
uint32_t Room_GetLastInstanceID();
uint32_t Room_GetLastTileID();
// The tile counter plus one (the counter advances).
int32_t Room_NewTileID();

// --- The room table ------------------------------------------------------------------
int32_t Room_Count();
// The room of a slot; null outside the table or for an empty slot.
CRoom* Room_Get(int32_t index);
int Room_Exists(int32_t index);
// The first index whose room's name equals the text, -1 when none.
int32_t Room_Find(const char* name);
// The name, or "<undefined>".
const char* Room_GetName(int32_t index);
// The first / last entry of the room order; -1 for an empty order.
int32_t Room_First();
int32_t Room_Last();
// The neighbour of a room in the order; -1 when the room is not in it or has
// none there (also for an order of fewer than 2 rooms).
int32_t Room_Next(int32_t room);
int32_t Room_Previous(int32_t room);
// room_add: a new room "__newroom<index>" (not in the order); its index.
int32_t Room_Add();
// room_duplicate: a copy of a room; its index, or -1 when there is no room.
int32_t Room_Duplicate(int32_t index);
// room_assign: the destination slot gets a copy of the source; 1, or 0.
int Room_Assign(int32_t destination, int32_t source);
// Text games: compiles room and instance creation code; 1, or 0 on failure.
int Room_Prepare();
// Shutdown: every room freed, the order and names freed, the code table of
// the instances' creation codes freed.
void Room_Free();

// --- Room changes ----------------------------------------------------------------------
// Makes a room (a run copy, or null) the current room, with its active list
// as the instances' run list.
void Room_SetCurrent(CRoom* room);
// A run copy of room index with its instances and tiles created; null when
// there is no such room.
CRoom* Room_MakeRunCopy(int32_t index);
void Room_FreeRunCopy(CRoom* room);
int32_t Room_GetSpeed(const CRoom* room);
// The room's width and height in pixels (0 x 0 for no room).
void Room_GetSize(const CRoom* room, int32_t* width, int32_t* height);
void Room_SetSpeed(CRoom* room, int32_t speed);
bool Room_IsPersistent(const CRoom* room);
// Entering a stored copy: its active instances rejoin their object lists and
// the id table, its deactivated ones the id table. Leaving it: the active
// ones that are neither marked nor persistent leave them, the deactivated
// ones the id table, and all stay in the copy.
void Room_EnterStoredCopy(CRoom* room);
void Room_LeaveStoredCopy(CRoom* room);
// The create events and creation codes of the instances a first visit made,
// in record order.
void Room_CreateInstances(CRoom* room);
void Room_RemoveMarkedInstances(CRoom* room);
// The room's creation code, run with a temporary instance.
void Room_RunCreationCode(CRoom* room);
