/*
 * Keeps the game's paths and their names in two parallel arrays that share one index, count and
 * capacity. Loading empties the table, sizes it once from the chunk's count and fills the slots
 * whose offset is not zero, while paths added later go into a new slot at the end. Deleting
 * empties a slot without moving the others, so lookups test both the range and the slot. The table
 * owns its paths and names until a delete or a full free.
 */
#include "Files/Path/Path_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Base/GameFile.h"
#include "Files/Support/Support_String.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr uint32_t kRecordHeader = 20;  // name, kind, closed, precision, count
constexpr uint32_t kPointSize = 12;

int32_t s_Count = 0;
int32_t s_Capacity = 0;
CPath** s_pPaths = nullptr;  // memory-manager block; each path owned by its slot
char** s_pNames = nullptr;   // memory-manager block of memory-manager texts

// Makes both arrays hold count slots (new ones empty).
void Path_Grow(int32_t count) {
  if (count <= s_Capacity) {
    s_Count = count;
    return;
  }
  MemoryManager::Resize(&s_pPaths, uint32_t(count) * uint32_t(sizeof(CPath*)), __FILE__, __LINE__);
  MemoryManager::Resize(&s_pNames, uint32_t(count) * uint32_t(sizeof(char*)), __FILE__, __LINE__);
  s_Capacity = count;
  s_Count = count;
}

bool Path_InTable(int32_t index) { return index >= 0 && index < s_Count; }

// A new slot at the end, named "__newpath<index>", holding a default path.
int32_t Path_AppendSlot() {
  // The old count is the new index: with 5 slots the path lands in slot 5 as "__newpath5". Emptied
  // slots are not reused.
  const int32_t index = s_Count;
  // Growth may move the arrays but not the CPath objects, so path pointers held elsewhere stay
  // good.
  Path_Grow(s_Count + 1);
  char number[16];
  std::snprintf(number, sizeof number, "%d", index);
  s_pNames[index] = Common_JoinStrings(nullptr, "__newpath", number);
  s_pPaths[index] = new CPath();
  s_pPaths[index]->Recompute();
  return index;
}

}  // namespace

void Path_Init() { Path_Free(); }

int Path_Load(uint8_t* body, uint32_t length, uint8_t* base) {
  uint32_t count = 0;
  // The limit keeps the byte sizes in Path_Grow within 32 bits: 0x7FFFFFF slots of 8-byte pointers
  // take 1,073,741,816 bytes.
  if (!GameFile_TableCount(body, length, &count) || count > 0x7FFFFFF) {
    GameFile_Corrupt("the PATH table runs past its chunk");
    return 0;
  }
  // A second PATH chunk replaces the first.
  Path_Free();
  if (count == 0) return 1;
  Path_Grow(int32_t(count));
  for (uint32_t i = 0; i < count; i++) {
    const uint32_t offset = GameFile_U32(body + 4 + 4 * i);
    if (offset == 0) continue;
    // Records lie inside the chunk.
    const uint8_t* record = GameFile_ChunkRecord(base, body, length, offset, kRecordHeader);
    if (record == nullptr) {
      GameFile_Corrupt("a PATH record lies outside its chunk");
      return 0;
    }
    const int32_t points = GameFile_I32(record + 16);
    // The negative test comes first because the cast would turn such a count into a huge one. The
    // 64-bit product cannot wrap: 3 points need 36 bytes after the 20-byte header.
    if (points < 0 || uint64_t(points) * kPointSize > uint64_t(body + length - record) - kRecordHeader) {
      GameFile_Corrupt("the points of a PATH record run past its chunk");
      return 0;
    }
    bool bad = false;
    const char* name = GameFile_Text(GameFile_U32(record), &bad);
    if (bad) {
      GameFile_Corrupt("a PATH name lies outside the file");
      return 0;
    }
    // Created only after every check has passed, so a refused record leaves its slot empty and
    // leaks nothing.
    CPath* path = new CPath();
    path->LoadFromChunk(record);
    s_pPaths[i] = path;
    MemoryManager::Free(s_pNames[i]);
    s_pNames[i] = MemoryManager_StrDup(name, __FILE__, __LINE__);
  }
  return 1;
}

int Path_Exists(int32_t index) { return Path_InTable(index) && s_pPaths[index] != nullptr ? 1 : 0; }

CPath* Path_Get(int32_t index) { return Path_InTable(index) ? s_pPaths[index] : nullptr; }

const char* Path_GetName(int32_t index) {
  if (!Path_Exists(index) || s_pNames[index] == nullptr) return "<undefined>";
  return s_pNames[index];
}

int32_t Path_Find(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < s_Count; i++) {
    if (s_pPaths[i] != nullptr && s_pNames[i] != nullptr && std::strcmp(s_pNames[i], name) == 0) return i;
  }
  return -1;
}

int32_t Path_Add() { return Path_AppendSlot(); }

int32_t Path_Duplicate(int32_t index) {
  if (!Path_Exists(index)) return -1;
  const int32_t copy = Path_AppendSlot();
  // The source is looked up by index again here, since appending may have moved the array.
  s_pPaths[copy]->Assign(s_pPaths[index]);
  return copy;
}

int Path_Assign(int32_t destination, int32_t source) {
  if (!Path_Exists(source) || !Path_InTable(destination)) return 0;
  if (destination == source) {
    Code_RuntimeError("ERROR: Can not assign a path to itself!", false);
    return 0;
  }
  if (s_pPaths[destination] == nullptr) s_pPaths[destination] = new CPath();
  s_pPaths[destination]->Assign(s_pPaths[source]);
  return 1;
}

int Path_Delete(int32_t index) {
  if (!Path_Exists(index)) return 0;
  delete s_pPaths[index];
  s_pPaths[index] = nullptr;
  MemoryManager::Free(s_pNames[index]);
  s_pNames[index] = nullptr;
  return 1;
}

// Resetting the pointers and counts lets this run repeatedly, as Path_Init followed by Path_Load
// does.
void Path_Free() {
  for (int32_t i = 0; i < s_Count; i++) {
    delete s_pPaths[i];
    MemoryManager::Free(s_pNames[i]);
  }
  MemoryManager::Free(s_pPaths);
  MemoryManager::Free(s_pNames);
  s_pPaths = nullptr;
  s_pNames = nullptr;
  s_Count = 0;
  s_Capacity = 0;
}

int32_t Path_Count() { return s_Count; }
