// Rooms: the room table, the room order and the id counters that the game file
// sets, and the ROOM chunk loader.
// Chunk loaders take the chunk body, its length and the file base; offsets in
// the body count from the base (see Files/Runner/Runner_Load.h for bounded
// reading).
#pragma once

#include <cstdint>

// The room order: room indices in the order the game runs them.
extern int32_t g_RoomOrderCount;
extern int32_t* g_pRoomOrder;  // memory-manager block, or null

// Empties the room table and the room order (before the chunks are loaded).
void Room_Init();
int Room_Load(uint8_t* body, uint32_t length, uint8_t* base);
// Sizes the room order to the count in the header body and copies the
// indices. The caller has checked that count and indices lie inside the body.
void Room_LoadOrder(const uint8_t* header, uint32_t length);
void Room_SetLastInstanceID(uint32_t id);
void Room_SetLastTileID(uint32_t id);
// The counters: the last instance id and tile id given out.
uint32_t Room_GetLastInstanceID();
uint32_t Room_GetLastTileID();
