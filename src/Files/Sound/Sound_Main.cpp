// The sound chunks of the game file and the older sound system's list. With
// the audio system in use SOND and AUDO go to its loaders (Audio_Load.cpp);
// otherwise to Sound_Init and Wave_Init here. AGRP goes to the audio groups
// (Audio_Group.cpp).
#include "Files/Sound/Sound_Main.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/GameFile.h"
#include "Files/Sound/Sound_Class.h"
#include "Memory/MemoryManager.h"

namespace {

// Holds the sound records and their names in two arrays under one index, and fills them from the
// game file. Sound_Init builds the records, Wave_Init then points each at its data, and
// Sound_LoadAll hands the preloaded ones to the back end, so they must run in that order. The data
// is pointed at, not copied, so the file image must outlive the records' use of it. A bad record
// is reported and skipped, leaving its slot empty so that the other indices still match the file.
constexpr uint32_t kSondRecordBytes = 36;

// The list: parallel memory-manager blocks of records and names, both owned;
// an empty slot holds none in both.
CSound** s_ppSounds = nullptr;
char** s_ppNames = nullptr;
int32_t s_Count = 0;

// Only for growing: a smaller count would drop records and names the list still owns. New slots
// are set to none because lookups and deletion test for that.
void Grow(int32_t count) {
  MemoryManager::Resize(&s_ppSounds, MemoryManager::ArrayBytes<CSound*>(count), __FILE__, __LINE__);
  MemoryManager::Resize(&s_ppNames, MemoryManager::ArrayBytes<char*>(count), __FILE__, __LINE__);
  for (int32_t i = s_Count; i < count; i++) {
    s_ppSounds[i] = nullptr;
    s_ppNames[i] = nullptr;
  }
  s_Count = count;
}

// Says only that the slot exists; it may still be empty, which Sound_Exists tells.
bool InList(int32_t index) { return index >= 0 && index < s_Count; }

}  // namespace

void Sound_ClearAll() { Sound_DeleteAll(); }

void Sound_DeleteAll() {
  for (int32_t i = 0; i < s_Count; i++) {
    delete s_ppSounds[i];
    MemoryManager::Free(s_ppNames[i]);
  }
  MemoryManager::Free(s_ppSounds);
  MemoryManager::Free(s_ppNames);
  s_ppSounds = nullptr;
  s_ppNames = nullptr;
  s_Count = 0;
}

int Sound_Init(uint8_t* body, uint32_t length, uint8_t* base) {
  DebugConsole->Output("Sound_Init()\n");
  // Starts from an empty list, so that Grow sets every slot to none and a second call leaks
  // nothing.
  Sound_DeleteAll();
  uint32_t count = 0;
  if (!GameFile_TableCount(body, length, &count)) {
    GameFile_Corrupt("SOND: the record table does not fit the chunk");
    return 1;
  }
  if (count == 0) return 1;
  Grow(static_cast<int32_t>(count));
  for (uint32_t i = 0; i < count; i++) {
    // The body is a count word and then one offset word per sound, so the offset for i = 2 is at
    // byte 12.
    const uint32_t offset = GameFile_U32(body + 4 + 4 * i);
    if (offset == 0) continue;
    // The whole record is checked once, which covers the field reads at 0, 8 and 12 below.
    if (!GameFile_InRange(offset, kSondRecordBytes)) {
      GameFile_Corrupt("SOND: a record lies outside the file");
      continue;
    }
    const uint8_t* const record = base + offset;
    // One flag gathers the three text checks, so no record is made unless all of them pass, as
    // FromChunk requires.
    bool bad = false;
    const char* const name = GameFile_Text(GameFile_U32(record + 0), &bad);
    const char* const extension = GameFile_Text(GameFile_U32(record + 8), &bad);
    const char* const fileName = GameFile_Text(GameFile_U32(record + 12), &bad);
    if (bad) {
      GameFile_Corrupt("SOND: a text lies outside the file");
      continue;
    }
    CSound* const sound = new CSound();
    sound->FromChunk(record, extension, fileName);
    s_ppSounds[i] = sound;
    // A missing name is kept as an empty text, so a slot filled here has both a record and a name.
    s_ppNames[i] = MemoryManager_StrDup(name != nullptr ? name : "", __FILE__, __LINE__);
  }
  return 1;
}

int Wave_Init(uint8_t* body, uint32_t length, uint8_t* base) {
  DebugConsole->Output("Wave_Init()\n");
  uint32_t count = 0;
  if (!GameFile_TableCount(body, length, &count)) {
    GameFile_Corrupt("AUDO: the entry table does not fit the chunk");
    return 1;
  }
  for (int32_t i = 0; i < s_Count; i++) {
    CSound* const sound = s_ppSounds[i];
    if (sound == nullptr) continue;
    // Cleared first, so a sound skipped below has no data rather than a pointer from an earlier
    // call.
    sound->m_pData = nullptr;
    const int32_t index = sound->m_DataIndex;
    // The sign is tested before the cast, which would turn -1 into a huge unsigned index.
    if (index < 0 || static_cast<uint32_t>(index) >= count) continue;
    // For an offset of 1000, bytes 1000 to 1003 are checked before the length is read from them,
    // then that many bytes from 1004.
    const uint32_t offset = GameFile_U32(body + 4 + 4 * static_cast<uint32_t>(index));
    if (offset == 0) continue;
    // An entry is a length word and that many bytes, all inside the file.
    if (!GameFile_InRange(offset, 4) || !GameFile_InRange(offset + 4, GameFile_U32(base + offset))) {
      GameFile_Corrupt("AUDO: an entry lies outside the file");
      continue;
    }
    // Points at the length word, not the sound bytes, because Sound_LoadFromData reads the length
    // there and skips it itself.
    sound->m_pData = base + offset;
  }
  return 1;
}


int Sound_LoadAll() {
  // The back end's table was just emptied (Sound_Start): no record holds an
  // entry any more.
  for (int32_t i = 0; i < s_Count; i++)
    if (s_ppSounds[i] != nullptr) s_ppSounds[i]->m_SoundId = -1;
  // Sounds without preload stay at -1 and are loaded when their index is first asked for.
  for (int32_t i = 0; i < s_Count; i++)
    if (s_ppSounds[i] != nullptr && s_ppSounds[i]->m_Preload != 0) s_ppSounds[i]->Load();
  return 1;
}

int32_t Sound_Count() { return s_Count; }

CSound* Sound_Get(int32_t index) { return InList(index) ? s_ppSounds[index] : nullptr; }

bool Sound_Exists(int32_t index) { return Sound_Get(index) != nullptr; }

char* Sound_GetName(int32_t index) {
  const char* const name = Sound_Exists(index) && s_ppNames[index] != nullptr ? s_ppNames[index] : "<undefined>";
  return MemoryManager_StrDup(name, __FILE__, __LINE__);
}

int32_t Sound_FindByName(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < s_Count; i++)
    if (s_ppSounds[i] != nullptr && s_ppNames[i] != nullptr && std::strcmp(s_ppNames[i], name) == 0) return i;
  return -1;
}

int32_t Sound_Add(const char* name, int32_t kind, bool preload) {
  // Appends even when Sound_Delete has left a gap, so a deleted index is not given to a new sound.
  // A failed read still uses up a slot: with 5 sounds it returns -1 and the count becomes 6.
  const int32_t index = s_Count;
  Grow(s_Count + 1);
  s_ppNames[index] = MemoryManager_StrDup(name != nullptr ? name : "", __FILE__, __LINE__);
  s_ppSounds[index] = new CSound();
  return s_ppSounds[index]->LoadFromFile(name, kind, preload) != 0 ? index : -1;
}

int Sound_Replace(int32_t index, const char* name, int32_t kind, bool preload) {
  if (!InList(index)) return 0;
  // The old record goes before the file is read, so it is gone even when the result is 0. The
  // slot's name is left alone, and Sound_FindByName still finds the sound under it.
  delete s_ppSounds[index];
  s_ppSounds[index] = new CSound();
  return s_ppSounds[index]->LoadFromFile(name, kind, preload);
}

int Sound_Delete(int32_t index) {
  if (!InList(index)) return 0;
  delete s_ppSounds[index];
  MemoryManager::Free(s_ppNames[index]);
  // The slot is emptied, not removed, so higher indices keep naming the same sounds.
  s_ppSounds[index] = nullptr;
  s_ppNames[index] = nullptr;
  return 1;
}
