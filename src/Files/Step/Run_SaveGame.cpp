#include "Files/Step/Run_SaveGame.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/IO/Input/IO_Main.h"
#include "Files/Base/LoadSave.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Change.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Step/Run_Main.h"
#include "Files/Base/GameFile.h"
#include "Files/Code/Variable_Main.h"
#include "Memory/MemoryManager.h"

// The header piece, every field of the run globals it restores.
struct RunSaveHeader {
  int32_t gameId;
  int32_t room;
  int32_t newRoom;
  int32_t transition;
  int32_t score;
  bool showScore;
  bool captionChanged;
  char* scoreCaption;  // memory-manager texts, or null
  int32_t lives;
  bool showLives;
  char* livesCaption;
  double health;
  bool showHealth;
  char* healthCaption;
  int32_t cursorSprite;
  int32_t stepCount;
  bool drawEvents;
};

struct RunSavedGame {
  RunSaveHeader header;
  CVariableList* pGlobals;  // owned
  uint8_t* pGlobalFlags;    // memory-manager block, or null
  int32_t globalFlagCount;
  int32_t lastInstanceId;
  int32_t lastTileId;
  CRoom** ppRooms;  // memory-manager block of roomCount slots; rooms owned
  int32_t roomCount;
  int32_t roomCapacity;
  VirtualKey keys[kVirtualKeyCount];
  int32_t keyCount;
};

namespace {

constexpr int32_t kSaveBufferSize = 131072;

// The queued load and the buffer game_load made for it (id -1: none), each
// held by its serial: game code may delete either before the load runs and
// make a buffer that takes its id, which the load then neither reads nor
// deletes.
BufferHold g_QueuedLoadBuffer;
BufferHold g_GameLoadBuffer;
// The file name of the game_load whose buffer is g_GameLoadBuffer, for the
// report of a load that fails.
std::string g_GameLoadName;

// Writes into a buffer as BufferWriteStream does and counts the bytes asked
// for, so that a write the buffer could not take whole is seen.
class CountingWriteStream : public BufferWriteStream {
 public:
  explicit CountingWriteStream(IBuffer* buffer) : BufferWriteStream(buffer) {}
  void WriteBytes(const void* data, uint32_t n) override {
    written += n;
    BufferWriteStream::WriteBytes(data, n);
  }
  int64_t written = 0;
};

// Reads a block of memory, never past its end.
class MemoryReadStream : public IValueStream {
 public:
  MemoryReadStream(const uint8_t* data, uint32_t size) : m_pData(data), m_Size(size) {}
  void WriteBytes(const void*, uint32_t) override {}
  uint32_t ReadBytes(void* data, uint32_t n) override {
    const uint32_t left = m_Size - m_Pos;
    const uint32_t count = n < left ? n : left;
    if (count > 0) std::memcpy(data, m_pData + m_Pos, count);
    m_Pos += count;
    return count;
  }

 private:
  const uint8_t* m_pData;
  uint32_t m_Size;
  uint32_t m_Pos = 0;
};

bool ValidNewRoom(int32_t code) {
  return code == kNewRoomNone || code == kNewRoomEndGame || code == kNewRoomRestart || code == kNewRoomEndAtOnce ||
         Room_Exists(code) != 0;
}

// --- Reading into the staging state -----------------------------------------------------------

bool Run_LoadHeader(IValueStream* buffer, RunSaveHeader* h) {
  int32_t version = 0;
  if (!buffer->ReadS32(&version) || version != kSaveGameVersion) return false;
  bool ok = buffer->ReadS32(&h->gameId) && buffer->ReadS32(&h->room) && buffer->ReadS32(&h->newRoom) &&
            buffer->ReadS32(&h->transition) && buffer->ReadS32(&h->score);
  int32_t showScore = 0, captionChanged = 0, showLives = 0, showHealth = 0, drawEvents = 0;
  ok = ok && buffer->ReadS32(&showScore) && buffer->ReadS32(&captionChanged) &&
       buffer->ReadString(&h->scoreCaption) && buffer->ReadS32(&h->lives) && buffer->ReadS32(&showLives) &&
       buffer->ReadString(&h->livesCaption) && buffer->ReadF64(&h->health) && buffer->ReadS32(&showHealth) &&
       buffer->ReadString(&h->healthCaption) && buffer->ReadS32(&h->cursorSprite) &&
       buffer->ReadS32(&h->stepCount) && buffer->ReadS32(&drawEvents);
  h->showScore = showScore != 0;
  h->captionChanged = captionChanged != 0;
  h->showLives = showLives != 0;
  h->showHealth = showHealth != 0;
  h->drawEvents = drawEvents != 0;
  return ok && ValidNewRoom(h->newRoom);
}

void Run_AddSavedRoom(RunSavedGame* game, CRoom* room) {
  if (game->roomCount == game->roomCapacity) {
    game->roomCapacity = game->roomCapacity == 0 ? 16 : game->roomCapacity * 2;
    MemoryManager::Resize(&game->ppRooms, uint32_t(game->roomCapacity) * sizeof(CRoom*), __FILE__, __LINE__);
  }
  game->ppRooms[game->roomCount++] = room;
}

// The slots grow with what the data holds, never ahead of it.
bool Run_LoadRooms(IValueStream* buffer, RunSavedGame* game) {
  int32_t slots = 0;
  if (!buffer->ReadS32(&slots) || slots < 0) return false;
  if (!buffer->ReadS32(&game->lastInstanceId) || game->lastInstanceId < 0) return false;
  if (!buffer->ReadS32(&game->lastTileId) || game->lastTileId < 0) return false;
  for (int32_t i = 0; i < slots; i++) {
    int32_t held = 0;
    if (!buffer->ReadS32(&held)) return false;
    if (held == 0) {
      Run_AddSavedRoom(game, nullptr);
      continue;
    }
    CRoom* const room = new CRoom();
    Run_AddSavedRoom(game, room);
    if (!room->DeSerialise(buffer)) return false;
  }
  const int32_t current = game->header.room;
  return current >= 0 && current < game->roomCount && game->ppRooms[current] != nullptr;
}

// --- Applying -------------------------------------------------------------------------------

void Run_TakeCaption(char** caption, char** saved) {
  MemoryManager::Free(*caption);
  *caption = *saved;
  *saved = nullptr;
}

void Run_ApplyHeader(RunSaveHeader* h) {
  g_GameFile.gameID = uint32_t(h->gameId);
  g_Game.currentRoom = h->room;
  g_Game.newRoom = h->newRoom;
  g_Game.transitionKind = h->transition;
  g_Game.score = h->score;
  g_Game.showScore = h->showScore ? 1 : 0;
  g_Game.captionChanged = h->captionChanged ? 1 : 0;
  Run_TakeCaption(&g_Game.pScoreCaption, &h->scoreCaption);
  g_Game.lives = h->lives;
  g_Game.showLives = h->showLives ? 1 : 0;
  Run_TakeCaption(&g_Game.pLivesCaption, &h->livesCaption);
  g_Game.health = h->health;
  g_Game.showHealth = h->showHealth ? 1 : 0;
  Run_TakeCaption(&g_Game.pHealthCaption, &h->healthCaption);
  g_Game.cursorSprite = h->cursorSprite;
  g_Game.stepCount = h->stepCount;
  g_Game.drawEventsEnabled = h->drawEvents ? 1 : 0;
}

// Every instance goes with its room: the current room's (out of the id table
// and the object lists), then the kept copies.
void Run_FreeRunningRooms() {
  CRoom* const current = g_RunState.pRoom;
  bool held = false;
  for (int32_t i = 0; i < g_Game.storedRoomCount; i++) {
    CRoom* const room = g_Game.ppStoredRooms[i];
    if (room == nullptr) continue;
    held = held || room == current;
    g_Game.ppStoredRooms[i] = nullptr;
    if (room == g_RunState.pRoom) Room_SetCurrent(nullptr);
    Room_FreeRunCopy(room);
  }
  if (!held && current != nullptr) {
    Room_SetCurrent(nullptr);
    Room_FreeRunCopy(current);
  }
  Room_SetCurrent(nullptr);
  MemoryManager::Free(g_Game.ppStoredRooms);
  g_Game.ppStoredRooms = nullptr;
  g_Game.storedRoomCount = 0;
  Room_ClearPendingLists();
  Instance_ClearPending(ePendingActivation);
  Object_ClearAllInstanceLists();
  Instance_FreeAll();
}

void Run_ApplyRooms(RunSavedGame* game) {
  Run_FreeRunningRooms();
  g_Game.ppStoredRooms = game->ppRooms;
  g_Game.storedRoomCount = game->roomCount;
  game->ppRooms = nullptr;
  game->roomCount = game->roomCapacity = 0;

  // New ids go on after every id the saved game holds.
  uint32_t lastId = uint32_t(game->lastInstanceId);
  for (int32_t i = 0; i < g_Game.storedRoomCount; i++) {
    const CRoom* const room = g_Game.ppStoredRooms[i];
    if (room == nullptr) continue;
    for (const InstanceList* list : {&room->m_Active, &room->m_Deactivated}) {
      for (const CInstance* inst = list->m_pFirst; inst != nullptr; inst = inst->m_pNext) {
        if (uint32_t(inst->m_id) > lastId) lastId = uint32_t(inst->m_id);
      }
    }
  }
  Room_SetLastInstanceID(lastId);
  Room_SetLastTileID(uint32_t(game->lastTileId));

  // The current room's instances join the id table; the active ones also
  // their object lists.
  CRoom* const room = g_Game.ppStoredRooms[g_Game.currentRoom];
  for (CInstance* inst = room->m_Active.m_pFirst; inst != nullptr; inst = inst->m_pNext) {
    CObject* const obj = Object_FindById(inst->m_objectIndex);
    if (obj != nullptr) obj->AddInstance(inst);
    Instance_AddToTable(inst);
  }
  for (CInstance* inst = room->m_Deactivated.m_pFirst; inst != nullptr; inst = inst->m_pNext) {
    Instance_AddToTable(inst);
  }
  Room_SetCurrent(room);
  Room_SetWindowSize(room);
}

// Reads the queued buffer from its cursor on. A buffer that holds no whole
// saved game there (nothing at all, at its end) changes nothing, and the
// console says so in one line naming the file or the buffer.
void Run_LoadFromBuffer(IBuffer* buffer, int32_t id, const char* fileName) {
  const int32_t from = buffer->m_Cursor < 0 ? 0 : buffer->m_Cursor;
  RunSavedGame* game = nullptr;
  if (buffer->m_pData != nullptr && from < buffer->m_Size) {
    game = Run_ReadSavedGame(buffer->m_pData + from, uint32_t(buffer->m_Size - from));
  }
  if (game == nullptr) {
    if (fileName != nullptr) {
      DebugConsole->Output("WARNING: Game load failed, %s holds no whole saved game\n", fileName);
    } else {
      DebugConsole->Output("WARNING: Game load failed, buffer %d holds no whole saved game\n", id);
    }
    return;
  }
  Run_ApplySavedGame(game);
}

// The whole saved game in a new grow buffer (its id; the cursor is the
// length), or -1 with the reason said when it cannot be written whole.
int32_t Run_WriteSavedGame(const char* builtin) {
  const int32_t id = Buffer_Create(kSaveBufferSize, eBuffer_Grow, 1);
  IBuffer* const buffer = Buffer_Get(id);
  if (buffer == nullptr) return -1;
  CountingWriteStream stream(buffer);
  Run_SaveGameState(&stream);
  // A grow buffer stops at its largest size: a game larger than that is not
  // written at all, rather than cut where no load could read it.
  if (stream.written != int64_t(buffer->m_Cursor)) {
    DebugConsole->Output("WARNING: %s failed, the game is larger than a buffer can hold\n", builtin);
    Buffer_Delete(id);
    return -1;
  }
  return id;
}

}  // namespace

// --- Writing --------------------------------------------------------------------------------

void Run_SaveHeader(IValueStream* buffer) {
  buffer->WriteS32(kSaveGameVersion);
  buffer->WriteS32(int32_t(g_GameFile.gameID));
  buffer->WriteS32(g_Game.currentRoom);
  buffer->WriteS32(g_Game.newRoom);
  buffer->WriteS32(g_Game.transitionKind);
  buffer->WriteS32(Real_QuantityToInt32(g_Game.score));
  buffer->WriteS32(g_Game.showScore != 0 ? 1 : 0);
  buffer->WriteS32(g_Game.captionChanged != 0 ? 1 : 0);
  buffer->WriteString(g_Game.pScoreCaption);
  buffer->WriteS32(Real_QuantityToInt32(g_Game.lives));
  buffer->WriteS32(g_Game.showLives != 0 ? 1 : 0);
  buffer->WriteString(g_Game.pLivesCaption);
  buffer->WriteF64(g_Game.health);
  buffer->WriteS32(g_Game.showHealth != 0 ? 1 : 0);
  buffer->WriteString(g_Game.pHealthCaption);
  buffer->WriteS32(g_Game.cursorSprite);
  buffer->WriteS32(g_Game.stepCount);
  buffer->WriteS32(g_Game.drawEventsEnabled != 0 ? 1 : 0);
}

void Run_SaveRooms(IValueStream* buffer) {
  buffer->WriteS32(g_Game.storedRoomCount);
  buffer->WriteS32(int32_t(Room_GetLastInstanceID()));
  buffer->WriteS32(int32_t(Room_GetLastTileID()));
  for (int32_t i = 0; i < g_Game.storedRoomCount; i++) {
    const CRoom* const room = g_Game.ppStoredRooms[i];
    if (room == nullptr) {
      buffer->WriteS32(0);
      continue;
    }
    // A physics world is not saved: the game ends after this frame.
    if (room->m_pPhysicsWorld != nullptr) Code_ShowError("ERROR: game_save unavailable for rooms using physics", true);
    buffer->WriteS32(1);
    room->Serialise(buffer);
  }
}

void Run_SaveGameState(IValueStream* buffer) {
  Run_SaveHeader(buffer);
  Variable_SaveGlobals(buffer);
  Run_SaveRooms(buffer);
  IO_VirtualKey_Save(buffer);
}

void Run_SaveGame(const char* name) {
  if (name == nullptr) return;
  const int32_t id = Run_WriteSavedGame("game_save");
  if (id < 0) return;
  const IBuffer* const buffer = Buffer_Get(id);
  // Written from the start: the cursor is the length. The name is mapped into
  // the local folder; one that leaves it writes nothing.
  LoadSave_SaveFile(name, buffer->m_pData, buffer->m_Cursor);
  Buffer_Delete(id);
}

int32_t Run_SaveGameToBuffer(int32_t id) {
  IBuffer* const buffer = Buffer_Get(id);
  if (buffer == nullptr) return 0;
  const int32_t saved = Run_WriteSavedGame("game_save_buffer");
  if (saved < 0) return 1;
  const IBuffer* const whole = Buffer_Get(saved);
  // The saved game goes in only where it fits whole from the cursor on, read
  // back from there as it was written: a buffer that does not grow and is too
  // short (a wrapping one included) is left as it was, and the console says so.
  const int64_t from = buffer->m_Cursor < 0 ? 0 : buffer->m_Cursor;
  const int64_t end = from + whole->m_Cursor;
  const bool fits = buffer->m_Type == eBuffer_Grow ? end <= kBufferMaxSize : end <= buffer->m_Size;
  if (fits) {
    BufferWriteStream stream(buffer);
    stream.WriteBytes(whole->m_pData, uint32_t(whole->m_Cursor));
  } else {
    DebugConsole->Output("WARNING: game_save_buffer failed, buffer %d cannot hold the saved game of %d bytes at its position %d\n",
                         id, whole->m_Cursor, int32_t(from));
  }
  Buffer_Delete(saved);
  return 1;
}

// --- Loading --------------------------------------------------------------------------------

void Run_LoadGame(const char* name) {
  if (name == nullptr) return;
  int size = 0;
  uint8_t* data = nullptr;
  if (LoadSave_SaveFileExists(name)) {
    data = LoadSave_SaveLoadFile(name, &size);
  } else if (LoadSave_BundleFileExists(name)) {
    data = LoadSave_BundleLoadFile(name, &size);
  }
  if (data == nullptr) {
    DebugConsole->Output("WARNING: Game load failed, %s not found\n", name);
    return;
  }
  const int32_t id = Buffer_CreateFromMemory(data, size, true);
  // A refused load's buffer goes at once; the queued one stays remembered.
  if (Run_LoadGameFromBuffer(id) == 0) {
    Buffer_Delete(id);
    return;
  }
  g_GameLoadBuffer = Buffer_Hold(id);
  g_GameLoadName = name;
}

int32_t Run_LoadGameFromBuffer(int32_t id) {
  if (g_GameLoadBuffer.id >= 0) {
    DebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
    return 0;
  }
  if (Buffer_Get(id) == nullptr) {
    DebugConsole->Output("WARNING: No buffer available for %d\n", id);
    return 0;
  }
  g_QueuedLoadBuffer = Buffer_Hold(id);
  return 1;
}

void Run_ProcessQueuedLoad() {
  if (g_QueuedLoadBuffer.id < 0) return;
  // A buffer deleted meanwhile loads nothing.
  const BufferHold queued = g_QueuedLoadBuffer;
  IBuffer* const buffer = Buffer_Held(queued);
  g_QueuedLoadBuffer = BufferHold{};
  const bool fromFile = queued.id == g_GameLoadBuffer.id && queued.serial == g_GameLoadBuffer.serial;
  if (buffer != nullptr) Run_LoadFromBuffer(buffer, queued.id, fromFile ? g_GameLoadName.c_str() : nullptr);
  Buffer_DeleteHeld(g_GameLoadBuffer.id, g_GameLoadBuffer.serial);
  g_GameLoadBuffer = BufferHold{};
  g_GameLoadName.clear();
}

void Run_ClearQueuedLoad() {
  g_QueuedLoadBuffer = BufferHold{};
  g_GameLoadBuffer = BufferHold{};
  g_GameLoadName.clear();
}

RunSavedGame* Run_ReadSavedGame(const uint8_t* data, uint32_t size) {
  if (data == nullptr) return nullptr;
  MemoryReadStream stream(data, size);
  RunSavedGame* const game = new RunSavedGame{};
  game->pGlobals = new CVariableList;
  const bool ok = Run_LoadHeader(&stream, &game->header) &&
                  Variable_ReadGlobals(&stream, game->pGlobals, &game->pGlobalFlags, &game->globalFlagCount) &&
                  Run_LoadRooms(&stream, game) && IO_VirtualKey_Read(&stream, game->keys, &game->keyCount);
  if (!ok) {
    Run_FreeSavedGame(game);
    return nullptr;
  }
  return game;
}

void Run_ApplySavedGame(RunSavedGame* game) {
  if (game == nullptr) return;
  Run_ApplyHeader(&game->header);
  Variable_TakeGlobals(game->pGlobals, game->pGlobalFlags, game->globalFlagCount);
  game->pGlobals = nullptr;
  game->pGlobalFlags = nullptr;
  Run_ApplyRooms(game);
  IO_VirtualKey_Set(game->keys, game->keyCount);
  IO_Clear();
  Run_FreeSavedGame(game);
}

void Run_FreeSavedGame(RunSavedGame* game) {
  if (game == nullptr) return;
  MemoryManager::Free(game->header.scoreCaption);
  MemoryManager::Free(game->header.livesCaption);
  MemoryManager::Free(game->header.healthCaption);
  delete game->pGlobals;
  MemoryManager::Free(game->pGlobalFlags);
  for (int32_t i = 0; i < game->roomCount; i++) Room_FreeRunCopy(game->ppRooms[i]);
  MemoryManager::Free(game->ppRooms);
  delete game;
}
