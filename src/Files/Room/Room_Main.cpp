#include "Files/Room/Room_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Base/RunState.h"
#include "Files/Base/GameFile.h"
#include "Memory/MemoryManager.h"

RoomOrderState g_RoomOrder;

namespace {

uint32_t s_LastTileID = 0;

// The room table and the names, parallel; an empty slot holds null in both.
CRoom** g_ppRooms = nullptr;
char** g_ppRoomNames = nullptr;
int32_t g_RoomCount = 0;

// Definitions replaced by room_assign: run copies share their creation code,
// which may even be running, so they are kept until the rooms are freed.
CRoom** g_ppRetiredRooms = nullptr;
int32_t g_RetiredRoomCount = 0;

void Room_FreeOrder() {
  MemoryManager::Free(g_RoomOrder.pRooms);
  g_RoomOrder = RoomOrderState{};
}

void Room_FreeTable() {
  for (int32_t i = 0; i < g_RoomCount; i++) {
    delete g_ppRooms[i];
    MemoryManager::Free(g_ppRoomNames[i]);
  }
  MemoryManager::Free(g_ppRooms);
  MemoryManager::Free(g_ppRoomNames);
  g_ppRooms = nullptr;
  g_ppRoomNames = nullptr;
  g_RoomCount = 0;
  for (int32_t i = 0; i < g_RetiredRoomCount; i++) delete g_ppRetiredRooms[i];
  MemoryManager::Free(g_ppRetiredRooms);
  g_ppRetiredRooms = nullptr;
  g_RetiredRoomCount = 0;
}

void Room_SizeTable(int32_t count) {
  MemoryManager::Resize(&g_ppRooms, uint32_t(count) * sizeof(CRoom*), __FILE__, __LINE__);
  MemoryManager::Resize(&g_ppRoomNames, uint32_t(count) * sizeof(char*), __FILE__, __LINE__);
  for (int32_t i = g_RoomCount; i < count; i++) {
    g_ppRooms[i] = nullptr;
    g_ppRoomNames[i] = nullptr;
  }
  g_RoomCount = count;
}

// Appends a room under "__newroom<index>"; its index.
int32_t Room_Append(CRoom* room) {
  const int32_t index = g_RoomCount;
  Room_SizeTable(index + 1);
  char name[32];
  std::snprintf(name, sizeof name, "__newroom%d", index);
  room->SetName(name);
  g_ppRooms[index] = room;
  g_ppRoomNames[index] = MemoryManager_StrDup(name, __FILE__, __LINE__);
  return index;
}

void ShowCompileError() {
  char text[2048];
  std::snprintf(text, sizeof text, "COMPILATION ERROR in room script\n%s",
                g_ErrorState.pLastCodeError != nullptr ? g_ErrorState.pLastCodeError : "");
  g_ErrorState.codeError = 0;
  Code_RuntimeError(text, false);
}

// A sprite changed its frames, size, offset or mask: every instance that
// wears it, as its sprite or its mask, recomputes its box before it is next
// read, though it has not moved. Deactivated instances, those of the rooms
// the game has left and keeps for later, and those that room_instance_add
// made in a room of the table are held to it too.
void MarkWearers(int32_t sprite) {
  const auto mark = [sprite](const CRoom* room) {
    if (room == nullptr) return;
    for (const InstanceList* list : {&room->m_Active, &room->m_Deactivated})
      for (CInstance* inst = list->m_pFirst; inst != nullptr; inst = inst->m_pNext)
        if (inst->m_spriteIndex == sprite || inst->m_maskIndex == sprite) inst->m_bboxDirty = true;
  };
  mark(g_RunState.pRoom);
  for (int32_t i = 0; i < g_Game.storedRoomCount; i++)
    if (g_Game.ppStoredRooms[i] != g_RunState.pRoom) mark(g_Game.ppStoredRooms[i]);
  for (int32_t i = 0; i < g_RoomCount; i++)
    if (g_ppRooms[i] != g_RunState.pRoom) mark(g_ppRooms[i]);
}

[[maybe_unused]] const bool kSpriteChangedSet = (Sprite_SetChangedHook(MarkWearers), true);

}  // namespace

void Room_Init() {
  Room_FreeTable();
  Room_FreeOrder();
  Room_Draw_Init();
}

int Room_Load(uint8_t* body, uint32_t length, uint8_t* base) {
  uint32_t count = 0;
  if (!GameFile_TableCount(body, length, &count)) {
    GameFile_Corrupt("the ROOM table runs past its chunk");
    return 1;
  }
  Room_FreeTable();
  if (count == 0) return 1;
  Room_SizeTable(int32_t(count));
  for (uint32_t i = 0; i < count; i++) {
    const uint32_t record = GameFile_U32(body + 4 + 4 * i);
    if (record == 0) continue;
    CRoom* const room = new CRoom();
    if (room->LoadFromChunk(base, record) == 0) {
      delete room;
      char reason[96];
      std::snprintf(reason, sizeof reason, "the ROOM record of room %u does not fit the file", i);
      GameFile_Corrupt(reason);
      return 1;
    }
    g_ppRooms[i] = room;
    MemoryManager::Free(g_ppRoomNames[i]);
    g_ppRoomNames[i] = MemoryManager_StrDup(room->m_pName != nullptr ? room->m_pName : "", __FILE__, __LINE__);
  }
  return 1;
}

void Room_LoadOrder(const uint8_t* header, uint32_t length) {
  Room_FreeOrder();
  const uint32_t at = GEN8_RoomOrderOffset(header[1]);
  if (static_cast<uint64_t>(at) + 4 > length) return;
  const uint32_t count = GameFile_U32(header + at);
  if (count == 0 || static_cast<uint64_t>(at) + 4 + 4ull * count > length) return;
  g_RoomOrder.pRooms = static_cast<int32_t*>(MemoryManager::Alloc(4 * count, __FILE__, __LINE__, MemoryFill::Zero));
  for (uint32_t i = 0; i < count; i++) g_RoomOrder.pRooms[i] = GameFile_I32(header + at + 4 + 4 * i);
  g_RoomOrder.count = static_cast<int32_t>(count);
}

void Room_SetLastInstanceID(uint32_t id) { g_Instances.lastId = id; }
void Room_SetLastTileID(uint32_t id) { s_LastTileID = id; }
uint32_t Room_GetLastInstanceID() { return g_Instances.lastId; }
uint32_t Room_GetLastTileID() { return s_LastTileID; }
int32_t Room_NewTileID() { return int32_t(++s_LastTileID); }

// --- The room table ------------------------------------------------------------------

int32_t Room_Count() { return g_RoomCount; }

CRoom* Room_Get(int32_t index) { return (index >= 0 && index < g_RoomCount) ? g_ppRooms[index] : nullptr; }

int Room_Exists(int32_t index) { return Room_Get(index) != nullptr ? 1 : 0; }

int32_t Room_Find(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < g_RoomCount; i++) {
    if (g_ppRooms[i] != nullptr && g_ppRoomNames[i] != nullptr && std::strcmp(g_ppRoomNames[i], name) == 0) return i;
  }
  return -1;
}

const char* Room_GetName(int32_t index) {
  if (Room_Get(index) == nullptr || g_ppRoomNames[index] == nullptr) return "<undefined>";
  return g_ppRoomNames[index];
}

int32_t Room_First() { return g_RoomOrder.count > 0 ? g_RoomOrder.pRooms[0] : -1; }
int32_t Room_Last() { return g_RoomOrder.count > 0 ? g_RoomOrder.pRooms[g_RoomOrder.count - 1] : -1; }

int32_t Room_Next(int32_t room) {
  if (g_RoomOrder.count < 2) return -1;
  for (int32_t i = g_RoomOrder.count - 2; i >= 0; i--) {
    if (g_RoomOrder.pRooms[i] == room) return g_RoomOrder.pRooms[i + 1];
  }
  return -1;
}

int32_t Room_Previous(int32_t room) {
  if (g_RoomOrder.count < 2) return -1;
  for (int32_t i = 1; i < g_RoomOrder.count; i++) {
    if (g_RoomOrder.pRooms[i] == room) return g_RoomOrder.pRooms[i - 1];
  }
  return -1;
}

int32_t Room_Add() {
  CRoom* const room = new CRoom();
  room->m_speed = 30;
  return Room_Append(room);
}

int32_t Room_Duplicate(int32_t index) {
  const CRoom* const source = Room_Get(index);
  if (source == nullptr) return -1;
  CRoom* const room = new CRoom();
  room->m_ownsDefinition = true;
  room->CopyFrom(source, false);
  const int32_t added = Room_Append(room);
  return added;
}

int Room_Assign(int32_t destination, int32_t source) {
  const CRoom* const from = Room_Get(source);
  CRoom* const old = Room_Get(destination);
  if (from == nullptr || old == nullptr) return 0;
  // The settings and a copy of the records only, as room_duplicate makes: a
  // room of the table is never played, so its instances are made from the
  // records when the room is entered.
  CRoom* const room = new CRoom();
  room->CopyFrom(from, false);
  room->SetName(old->m_pName);
  g_ppRooms[destination] = room;
  MemoryManager::Resize(&g_ppRetiredRooms, uint32_t(g_RetiredRoomCount + 1) * sizeof(CRoom*), __FILE__, __LINE__);
  g_ppRetiredRooms[g_RetiredRoomCount++] = old;
  return 1;
}

int Room_Prepare() {
  if (g_Code.bytecode || g_Code.native) return 1;
  int result = 1;
  char name[1024];
  for (int32_t i = 0; i < g_RoomCount; i++) {
    CRoom* const room = g_ppRooms[i];
    if (room == nullptr) continue;
    const char* const roomName = room->m_pName != nullptr ? room->m_pName : "";
    if (room->m_pCodeText != nullptr && room->m_pCodeText[0] != '\0' && room->m_pCode != nullptr &&
        !room->m_pCode->m_compiled) {
      // Named as the packer names the bytecode of the same code.
      std::snprintf(name, sizeof name, "tql_Room_%s_Create", roomName);
      result = room->m_pCode->Compile(name);
      if (result == 0) {
        ShowCompileError();
        return 0;
      }
    }
    for (int32_t r = 0; r < room->m_instanceRecordCount; r++) {
      CCode* const code = Code_GetByIndex(room->m_pInstanceRecords[r].code);
      if (code == nullptr || code->m_compiled || code->m_pText == nullptr) continue;
      std::snprintf(name, sizeof name, "tql_RoomCC_%s_%d_Create", roomName, r);
      result = code->Compile(name);
      if (result == 0) {
        ShowCompileError();
        break;
      }
    }
  }
  return result;
}

void Room_SetCurrent(CRoom* room) {
  g_RunState.pRoom = room;
  Instance_SetRunList(room != nullptr ? &room->m_Active : nullptr);
}

void Room_Free() {
  Room_SetCurrent(nullptr);
  Room_FreeTable();
  Room_FreeOrder();
  g_CursorImage = 0;
  // The code table holds the creation codes of the rooms' instance records.
  Code_FreeTable();
}

// --- Room changes ----------------------------------------------------------------------

CRoom* Room_MakeRunCopy(int32_t index) {
  const CRoom* const definition = Room_Get(index);
  if (definition == nullptr) return nullptr;
  CRoom* const room = new CRoom();
  room->CopyFrom(definition, true);
  return room;
}

void Room_FreeRunCopy(CRoom* room) { delete room; }

int32_t Room_GetSpeed(const CRoom* room) { return room->m_speed; }
void Room_GetSize(const CRoom* room, int32_t* width, int32_t* height) {
  *width = room != nullptr ? room->m_width : 0;
  *height = room != nullptr ? room->m_height : 0;
}
void Room_SetSpeed(CRoom* room, int32_t speed) { room->m_speed = speed; }
bool Room_IsPersistent(const CRoom* room) { return room->m_persistent; }

void Room_EnterStoredCopy(CRoom* room) {
  for (CInstance* inst = room->m_Active.m_pFirst; inst != nullptr; inst = inst->m_pNext) {
    CObject* const obj = Object_FindById(inst->m_objectIndex);
    if (obj != nullptr) obj->AddInstance(inst);
    Instance_AddToTable(inst);
  }
  // Deactivated ones are in no object list; their ids find them again.
  for (CInstance* inst = room->m_Deactivated.m_pFirst; inst != nullptr; inst = inst->m_pNext)
    Instance_AddToTable(inst);
}

void Room_LeaveStoredCopy(CRoom* room) {
  for (CInstance* inst = room->m_Active.m_pFirst; inst != nullptr; inst = inst->m_pNext) {
    if (inst->m_marked || inst->m_deactivated || inst->m_persistent) continue;
    CObject* const obj = Object_FindById(inst->m_listObject);
    if (obj != nullptr) obj->RemoveInstance(inst);
    Instance_RemoveFromTable(inst);
  }
  // The deactivated ones leave the id table as well: an instance of a room
  // the game has left is out of reach of every other room, so none is
  // activated, changed or destroyed there while its own room holds it.
  for (CInstance* inst = room->m_Deactivated.m_pFirst; inst != nullptr; inst = inst->m_pNext)
    Instance_RemoveFromTable(inst);
}

void Room_CreateInstances(CRoom* room) {
  for (int32_t i = 0; i < room->m_createdCount; i++) {
    CInstance* const inst = Instance_FindById(room->m_pCreatedIds[i]);
    if (inst == nullptr) continue;
    if (inst->m_carriedOver) {
      inst->m_carriedOver = false;
      continue;
    }
    if (inst->m_marked) continue;
    PerformEvent_Object(inst, inst, inst->m_objectIndex, eEventCreate, 0);
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    Code_ExecuteReportErrors(inst, inst, inst->m_pCreationCode, &result);
    RValue_Free(&result);
    inst->m_created = true;
  }
  MemoryManager::Free(room->m_pCreatedIds);
  room->m_pCreatedIds = nullptr;
  room->m_createdCount = 0;
}

void Room_RemoveMarkedInstances(CRoom* room) { room->RemoveMarkedInstances(); }

void Room_RunCreationCode(CRoom* room) {
  if (room->m_pCode == nullptr) return;
  CInstance* const temporary = new CInstance(0, 0, 0.0f, 0.0f);
  RValue result{};
  result.kind = VALUE_UNDEFINED;
  Code_ExecuteReportErrors(temporary, temporary, room->m_pCode, &result);
  RValue_Free(&result);
  delete temporary;
}
