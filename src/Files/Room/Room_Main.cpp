// Until the Room area is built: the room order and the id counters are kept;
// the ROOM chunk is accepted and skipped.
#include "Files/Room/Room_Main.h"

#include "Files/Runner/Runner_Load.h"
#include "Platform/MemoryManager.h"

int32_t g_RoomOrderCount = 0;
int32_t* g_pRoomOrder = nullptr;

namespace {
uint32_t s_LastInstanceID = 0;
uint32_t s_LastTileID = 0;

}  // namespace

void Room_Init() {
  MemoryManager::Free(g_pRoomOrder);
  g_pRoomOrder = nullptr;
  g_RoomOrderCount = 0;
}

int Room_Load(uint8_t*, uint32_t, uint8_t*) { return 1; }

void Room_LoadOrder(const uint8_t* header, uint32_t length) {
  Room_Init();
  const uint32_t at = GEN8_RoomOrderOffset(header[1]);
  if (static_cast<uint64_t>(at) + 4 > length) return;
  const uint32_t count = GameFile_U32(header + at);
  if (count == 0 || static_cast<uint64_t>(at) + 4 + 4ull * count > length) return;
  g_pRoomOrder = static_cast<int32_t*>(MemoryManager::Alloc(4 * count, __FILE__, __LINE__, true));
  for (uint32_t i = 0; i < count; i++) g_pRoomOrder[i] = GameFile_I32(header + at + 4 + 4 * i);
  g_RoomOrderCount = static_cast<int32_t>(count);
}

void Room_SetLastInstanceID(uint32_t id) { s_LastInstanceID = id; }
void Room_SetLastTileID(uint32_t id) { s_LastTileID = id; }
uint32_t Room_GetLastInstanceID() { return s_LastInstanceID; }
uint32_t Room_GetLastTileID() { return s_LastTileID; }
