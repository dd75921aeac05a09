#include "Files/Room/Room_Change.h"

#include "Files/Base/EventKinds.h"
#include "Files/Base/RunState.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/IO/Input/IO_Main.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Memory/MemoryManager.h"

namespace {

// Copies of the persistent instances that left the last room, waiting to
// enter the next one (memory-manager block of owned instances).
constexpr int32_t kCarriedStart = 10;
CInstance** g_ppCarried = nullptr;
int32_t g_CarriedCount = 0;
int32_t g_CarriedCapacity = 0;

void AddCarried(CInstance* inst) {
  if (g_CarriedCount == g_CarriedCapacity) {
    g_CarriedCapacity = g_CarriedCapacity == 0 ? kCarriedStart : g_CarriedCapacity * 2;
    MemoryManager::Resize(&g_ppCarried, uint32_t(g_CarriedCapacity) * sizeof(CInstance*), __FILE__, __LINE__);
  }
  g_ppCarried[g_CarriedCount++] = inst;
}

// Frees the stored copy in a slot; the current room never points at a freed
// copy.
void FreeStoredRoom(int32_t index) {
  if (index < 0 || index >= g_Game.storedRoomCount || g_Game.ppStoredRooms[index] == nullptr) return;
  CRoom* room = g_Game.ppStoredRooms[index];
  g_Game.ppStoredRooms[index] = nullptr;
  if (room == g_RunState.pRoom) Room_SetCurrent(nullptr);
  Room_FreeRunCopy(room);
}

}  // namespace

// Makes room for index + 1 slots (new slots empty).
void Room_GrowStoredRooms(int32_t count) {
  if (count <= g_Game.storedRoomCount) return;
  MemoryManager::Resize(&g_Game.ppStoredRooms, uint32_t(count) * sizeof(CRoom*), __FILE__, __LINE__);
  for (int32_t i = g_Game.storedRoomCount; i < count; i++) g_Game.ppStoredRooms[i] = nullptr;
  g_Game.storedRoomCount = count;
}

void Room_FreeStoredRooms() {
  for (int32_t i = 0; i < g_Game.storedRoomCount; i++) FreeStoredRoom(i);
  MemoryManager::Free(g_Game.ppStoredRooms);
  g_Game.ppStoredRooms = nullptr;
  g_Game.storedRoomCount = 0;
  Room_SetCurrent(nullptr);
}

void Room_Start(int32_t index, bool gameStart) {
  g_Game.newRoom = kNewRoomNone;
  if (gameStart) IO_Clear();
  Effect_Clear();

  if (index < 0) return;
  g_Game.currentRoom = index;
  // A room the game does not have (a damaged room order) gives no room: the
  // table of stored copies only ever grows to the rooms that exist.
  if (index >= Room_Count()) {
    Room_SetCurrent(nullptr);
    return;
  }
  Room_GrowStoredRooms(index + 1);
  CRoom* room = g_Game.ppStoredRooms[index];
  const bool firstVisit = room == nullptr;
  if (firstVisit) {
    room = Room_MakeRunCopy(index);
    g_Game.ppStoredRooms[index] = room;
  } else {
    Room_EnterStoredCopy(room);
  }
  Room_SetCurrent(room);
  if (room == nullptr) return;  // no such room in the room table

  Room_SetWindowSize(room);
  Room_EnterCarriedInstances(room);
  if (firstVisit) Room_CreateInstances(room);
  Room_RemoveMarkedInstances(room);
  if (gameStart) {
    PerformEvent_All(eEventOther, kOtherGameStart);
    Room_RemoveMarkedInstances(room);
  }
  if (firstVisit) Room_RunCreationCode(room);
  PerformEvent_All(eEventOther, kOtherRoomStart);
  Room_RemoveMarkedInstances(room);
  if (g_Game.newRoom == kNewRoomNone && g_Game.drawEventsEnabled != 0) GR_D3D_Set_Default_View();
}

void Room_End(bool gameEnd) {
  CRoom* room = g_RunState.pRoom;
  if (room == nullptr) return;

  Room_RemoveMarkedInstances(room);
  const int32_t saved = g_Game.newRoom;
  g_Game.newRoom = kNewRoomNone;  // so that the events below run
  PerformEvent_All(eEventOther, kOtherRoomEnd);
  Room_RemoveMarkedInstances(room);
  if (gameEnd) {
    PerformEvent_All(eEventOther, kOtherGameEnd);
    Room_RemoveMarkedInstances(room);
  }
  g_Game.newRoom = saved;
  // Changes the events asked for are applied while the room is still the
  // current one, so that no pending list outlives its room.
  Room_ApplyPendingChanges();

  IO_VirtualKey_DeleteAll();
  Room_CarryPersistentInstances(room);
  Room_RemoveMarkedInstances(room);

  if (Room_IsPersistent(room)) {
    Room_LeaveStoredCopy(room);
  } else {
    for (int32_t i = 0; i < g_Game.storedRoomCount; i++) {
      if (g_Game.ppStoredRooms[i] == room) {
        FreeStoredRoom(i);
        break;
      }
    }
    // A room not held in a slot is freed here; nothing keeps pointing at it.
    if (g_RunState.pRoom == room) {
      Room_SetCurrent(nullptr);
      Room_FreeRunCopy(room);
    }
  }
}

void Room_FreeCarriedInstances() {
  Room_ClearCarriedInstances();
  MemoryManager::Free(g_ppCarried);
  g_ppCarried = nullptr;
  g_CarriedCapacity = 0;
}

void Room_ClearCarriedInstances() {
  for (int32_t i = 0; i < g_CarriedCount; i++) delete g_ppCarried[i];
  g_CarriedCount = 0;
}

void Room_CarryPersistentInstances(CRoom* room) {
  Room_ClearCarriedInstances();
  for (CInstance* inst = room->m_Active.m_pFirst; inst != nullptr;) {
    CInstance* const next = inst->m_pNext;
    if (inst->m_persistent && !inst->m_marked && !inst->m_deactivated) {
      // The copy is in no list; the original leaves without a destroy event.
      CInstance* const copy = new CInstance(inst->m_id, inst->m_objectIndex, inst->m_x, inst->m_y);
      copy->CopyFrom(inst, false);
      AddCarried(copy);
      Instance_Mark(inst);
    }
    inst = next;
  }
}

void Room_EnterCarriedInstances(CRoom* room) {
  for (int32_t i = 0; i < g_CarriedCount; i++) {
    const CInstance* const carried = g_ppCarried[i];
    CInstance* holder = nullptr;
    for (CInstance* inst = room->m_Active.m_pFirst; inst != nullptr && holder == nullptr; inst = inst->m_pNext) {
      if (inst->m_id == carried->m_id) holder = inst;
    }
    if (holder != nullptr) {
      // The instance of the same id left in the room takes the carried state.
      holder->CopyFrom(carried, true);
      room->m_Active.Remove(holder);
      room->m_Active.InsertByDepth(holder);
    } else {
      holder = new CInstance(carried->m_id, carried->m_objectIndex, carried->m_x, carried->m_y);
      holder->CopyFrom(carried, true);
      room->m_Active.InsertByDepth(holder);
      Instance_AddToTable(holder);
    }
    holder->RebuildPhysicsBody(room);
    holder->m_carriedOver = true;
  }
  Room_ClearCarriedInstances();
}

void Room_ApplyPendingChanges() {
  if (Instance_PendingCount(ePendingObjectChange) > 0) {
    // Taken from the front: applying an entry never adds one.
    for (int32_t i = 0; i < Instance_PendingCount(ePendingObjectChange); i++)
      Instance_PendingAt(ePendingObjectChange, i)->ApplyObjectChange();
    Instance_ClearPending(ePendingObjectChange);
  }
  if (Instance_PendingCount(ePendingDepth) > 0) {
    for (int32_t i = 0; i < Instance_PendingCount(ePendingDepth); i++) {
      CInstance* const inst = Instance_PendingAt(ePendingDepth, i);
      if (inst->m_deactivated || !g_Instances.pRunList->Holds(inst)) continue;
      g_Instances.pRunList->Remove(inst);
      g_Instances.pRunList->InsertByDepth(inst);
    }
    Instance_ClearPending(ePendingDepth);
  }
  if (Instance_PendingCount(ePendingActivation) > 0) {
    if (g_RunState.pRoom != nullptr) g_RunState.pRoom->UpdateActiveLists();
    Instance_ClearPending(ePendingActivation);
  }
}

void Room_ClearPendingLists() {
  Instance_ClearPending(ePendingObjectChange);
  Instance_ClearPending(ePendingDepth);
}
