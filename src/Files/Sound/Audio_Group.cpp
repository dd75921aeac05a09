// Audio groups: sets of sounds whose data ships in a file of its own,
// "audiogroup%d.dat" in the installed folder, loaded when the game asks and
// unloaded when it no longer needs them. Group 0 is the game file's own AUDO
// and always counts as loaded. A load reads the file on the game thread,
// prepares the group's sounds on a worker and is seen finished by the tick,
// which sends game code an asynchronous event of kind 72.
#include "Files/Sound/Audio_Group.h"

#include <AL/al.h>

#include <cstdio>
#include <cstring>

#include "Files/Base/EventKinds.h"
#include "Files/Base/Console.h"
#include "Files/Base/Thread.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/GameFile.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Support/DS/DS_Map.h"
#include "Memory/MemoryManager.h"


namespace {

// Takes each group other than 0 through its states, whose numbers index the names below.
// Game-thread calls begin a load or an unload, AudioGroup_Tick ends it, and the worker prepares
// sounds without touching the state. A load keeps the file block in pFile, has Audio_WAVs point
// the group's sounds into it, then prepares them one by one. An unload goes the other way: voices
// stop, the sounds let go of the block, and then it is freed. AudioGroup_AssignSounds must have
// filled ppSounds first, as a group without sounds refuses to load.
const char* const kStateNames[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};

CAudioGroup* GroupAt(int32_t index) {
  return index >= 0 && index < g_Audio.groups.m_Length ? g_Audio.groups.Get(index) : nullptr;
}

void SetState(CAudioGroup* group, int32_t state) {
  if (group->state == state) return;
  group->state = state;
  DebugConsole->Output("Audio group %d -> %s\n", group->index, kStateNames[state]);
}

// Returning from here ends the worker, and that is what AudioGroup_Tick waits for; the state is
// left to the game thread.
int PrepareWork(Thread* thread) {
  CAudioGroup* const group = static_cast<CAudioGroup*>(thread->m_pArgument);
  while (AudioGroup_PrepareNext(group)) {
  }
  return 0;
}

// Unhooks the group's sounds from the file before it goes: no decoding
// thread or sync group reads them any more; then data pointers and the
// compressed data read from it, and the AL buffers made from it.
void ReleaseSounds(CAudioGroup* group) {
  if (group->ppSounds != nullptr) g_OggAudio.ForgetSounds(group->ppSounds, group->listLength);
  for (int32_t i = 0; i < group->listLength; i++) {
    CAudioSound* const sound = group->ppSounds[i];
    if (sound == nullptr) continue;
    if (sound->alBuffer > 0 && alIsBuffer(static_cast<ALuint>(sound->alBuffer))) {
      const ALuint buffer = static_cast<ALuint>(sound->alBuffer);
      alDeleteBuffers(1, &buffer);
    }
    // 0 makes Audio_StartVoice start nothing from a buffer, and the null pData makes
    // Audio_PrepareSound skip the sound until Audio_WAVs sets it again.
    sound->alBuffer = 0;
    sound->pData = nullptr;
    sound->pCompressedData = nullptr;
    sound->compressedSize = 0;
  }
}

void FreeFile(CAudioGroup* group) {
  // The sounds' data pointers lead into pFile, so they are cleared before the block goes.
  ReleaseSounds(group);
  MemoryManager::Free(group->pFile);
  group->pFile = nullptr;
}

}  // namespace

// The worker locks pMutex and reads the file and ppSounds, so it must have ended before they are
// freed. ReleaseSounds still writes to the listed sounds, so the groups must be destroyed before
// the sound assets.
CAudioGroup::~CAudioGroup() {
  if (pWorker != nullptr) {
    Thread::WaitForExit(pWorker);
    delete pWorker;
  }
  delete pMutex;
  FreeFile(this);
  MemoryManager::Free(ppSounds);
  MemoryManager::Free(pName);
}

bool AudioGroup_CheckFile(const uint8_t* file, uint32_t size) {
  // 16 bytes are the header up to the chunk body: the tag at 8, the length at 12. With that many
  // present, size - 16 and size - 4 below cannot wrap. Entry offsets count from the start of the
  // file, not of the chunk: in a file of 100 bytes, an entry at 90 may claim at most 6.
  if (file == nullptr || size < 16 || std::memcmp(file + 8, "AUDO", 4) != 0) return false;
  const uint32_t chunkLength = GameFile_U32(file + 12);
  if (chunkLength == 0 || chunkLength > size - 16) return false;
  uint32_t count = 0;
  if (!GameFile_TableCount(file + 16, chunkLength, &count)) return false;
  for (uint32_t i = 0; i < count; i++) {
    const uint32_t offset = GameFile_U32(file + 16 + 4 + 4 * i);
    if (offset == 0) continue;
    // An entry is a length word and that many bytes, all inside the file.
    if (offset > size - 4 || GameFile_U32(file + offset) > size - offset - 4) return false;
  }
  return true;
}

int AudioGroup_Load(uint8_t* body, uint32_t length, uint8_t* base) {
  DebugConsole->Output("AudioGroup_Load()\n");
  g_Audio.groups.Free();
  g_Audio.groupCount = 0;
  uint32_t count = 0;
  if (!GameFile_TableCount(body, length, &count)) {
    if (length >= 4) GameFile_Corrupt("AGRP: the record table does not fit the chunk");
    return 1;
  }
  if (count == 0) return 1;
  g_Audio.groups.SetLength(static_cast<int32_t>(count));
  g_Audio.groupCount = static_cast<int32_t>(count);
  for (uint32_t i = 0; i < count; i++) {
    CAudioGroup* const group = new CAudioGroup();
    group->index = static_cast<int32_t>(i);
    // The slot is filled before the record is checked, so a bad or empty record still leaves a
    // group without a name and the later groups keep their numbers.
    g_Audio.groups.Set(static_cast<int32_t>(i), group);
    const uint32_t offset = GameFile_U32(body + 4 + 4 * i);
    if (offset == 0) continue;
    if (!GameFile_InRange(offset, 4)) {
      GameFile_Corrupt("AGRP: a record lies outside the file");
      continue;
    }
    bool bad = false;
    const char* const name = GameFile_TextIn(base, GameFile_Size(), GameFile_U32(base + offset), &bad);
    if (bad) {
      GameFile_Corrupt("AGRP: a name lies outside the file");
      continue;
    }
    if (name != nullptr) group->pName = MemoryManager_StrDup(name, __FILE__, __LINE__);
  }
  return 1;
}

// Works in two passes, because the list block is sized by the finished count. Run it once per
// group table, after the sounds are loaded: soundCount is added to, not reset, and an existing
// list is not resized.
void AudioGroup_AssignSounds() {
  if (g_Audio.groups.m_Length == 0) return;
  for (int32_t i = 0; i < g_Audio.assets.m_Length; i++) {
    const CAudioSound* const sound = g_Audio.assets.Get(i);
    if (sound == nullptr) continue;
    if (CAudioGroup* const group = GroupAt(sound->group)) group->soundCount++;
  }
  for (int32_t i = 0; i < g_Audio.assets.m_Length; i++) {
    CAudioSound* const sound = g_Audio.assets.Get(i);
    CAudioGroup* const group = sound != nullptr ? GroupAt(sound->group) : nullptr;
    if (group == nullptr) continue;
    if (group->ppSounds == nullptr)
      group->ppSounds = static_cast<CAudioSound**>(MemoryManager::Alloc(
          MemoryManager::ArrayBytes<CAudioSound*>(group->soundCount), __FILE__, __LINE__, MemoryFill::Zero));
    if (group->listLength < group->soundCount) group->ppSounds[group->listLength++] = sound;
  }
}

bool AudioGroup_PrepareNext(CAudioGroup* group) {
  if (group->soundsPrepared >= group->listLength) return false;
  Audio_PrepareSound(group->ppSounds[group->soundsPrepared], group->index);
  group->soundsPrepared++;
  group->pMutex->Lock();
  // Multiplied before dividing to keep whole percents: with 3 sounds it goes 33, 66, 100.
  // soundCount is at least 1 here, since the list held a sound to prepare.
  group->progress = group->soundsPrepared * 100 / group->soundCount;
  group->pMutex->Unlock();
  return true;
}

int32_t AudioGroup_BeginLoad(int32_t index) {
  CAudioGroup* const group = GroupAt(index);
  // Demanding the unloaded state also turns away a second request while the first is still
  // loading, and guarantees that no earlier worker is still running when the counters below are
  // reset without a lock.
  if (index == 0 || group == nullptr || group->soundCount < 1 || group->state != kAudioGroupUnloaded) return 0;
  char name[128];
  std::snprintf(name, sizeof name, "audiogroup%d.dat", index);
  int size = 0;
  uint8_t* const file = LoadSave_BundleLoadFile(name, &size);
  if (file == nullptr) {
    DebugConsole->Output("Failed to load %s\n", name);
    return 0;
  }
  if (size < 0 || !AudioGroup_CheckFile(file, static_cast<uint32_t>(size))) {
    DebugConsole->Output("Format error loading %s\n", name);
    MemoryManager::Free(file);
    return 0;
  }
  group->pFile = file;
  SetState(group, kAudioGroupLoading);
  group->soundsPrepared = 0;
  group->progress = 0;
  // The file itself is the base because entry offsets count from its start. This must come before
  // preparation, which skips a sound whose pData is null.
  Audio_WAVs(file + 16, GameFile_U32(file + 12), file, index);
  if (group->pMutex == nullptr) group->pMutex = new Mutex("AudioGroup");
  return 1;
}

int32_t AudioGroup_StartLoad(int32_t index) {
  if (Audio_IsOff() || AudioGroup_BeginLoad(index) == 0) return 0;
  CAudioGroup* const group = GroupAt(index);
  if (group->pWorker == nullptr) group->pWorker = new Thread();
  if (Thread::Start(group->pWorker, PrepareWork, group, 1) == 0) {
    // No worker: the sounds are prepared here, and the tick sees it done.
    while (AudioGroup_PrepareNext(group)) {
    }
  }
  return 1;
}

int32_t AudioGroup_Unload(int32_t index) {
  CAudioGroup* const group = GroupAt(index);
  // A group still loading is refused, as its worker may be reading the file.
  if (index == 0 || group == nullptr || group->state != kAudioGroupLoaded) return 0;
  // The state changes before the voices stop, so AudioGroup_IsLoaded already turns new plays away.
  // The stop is a soft one, so the file stays until AudioGroup_Tick finds no voice in use.
  SetState(group, kAudioGroupUnloading);
  Audio_StopGroup(index);
  // Sync groups let go of the group's sounds at once (nothing adds them again
  // until the group is loaded): they play on without them, or stop.
  g_OggAudio.ForgetSounds(group->ppSounds, group->listLength);
  return 1;
}

bool AudioGroup_IsLoaded(int32_t index) {
  if (index == 0) return true;
  const CAudioGroup* const group = GroupAt(index);
  return group != nullptr && group->state == kAudioGroupLoaded;
}

double AudioGroup_LoadProgress(int32_t index) {
  if (index == 0) return 100.0;
  CAudioGroup* const group = GroupAt(index);
  if (group == nullptr) return 0.0;
  // The worker's own count can reach 100 while the state is still loading; AudioGroup_IsLoaded
  // turns true at the next tick after the worker ends.
  if (group->state == kAudioGroupLoaded) return 100.0;
  if (group->state != kAudioGroupLoading || group->pMutex == nullptr) return 0.0;
  group->pMutex->Lock();
  const int32_t progress = group->progress;
  group->pMutex->Unlock();
  return progress;
}

const char* AudioGroup_GetName(int32_t index) {
  const CAudioGroup* const group = GroupAt(index);
  if (group == nullptr) return "<undefined>";
  return group->pName;
}

void AudioGroup_Tick() {
  for (int32_t i = 1; i < g_Audio.groups.m_Length; i++) {
    CAudioGroup* const group = g_Audio.groups.Get(i);
    if (group == nullptr) continue;
    if (group->state == kAudioGroupUnloading) {
      // 1 means that no voice is left. Until then a source may still hold one of the group's AL
      // buffers, and OpenAL refuses to delete an attached buffer.
      if (Audio_VoicesOfGroupPlaying(i) != 1) continue;
      FreeFile(group);
      SetState(group, kAudioGroupUnloaded);
    } else if (group->state == kAudioGroupLoading) {
      if (group->pWorker != nullptr && group->pWorker->m_Running.load() != 0) continue;
      SetState(group, kAudioGroupLoaded);
      const int32_t map = DS_Map_CreateFromPairs(2, "type", 0.0, "audiogroup_load", "group_id",
                                                 static_cast<double>(i), nullptr);
      HTTP_QueueMapEvent(map, kAsyncEventSaveLoad);
    }
  }
}

void Audio_StopGroup(int32_t index) {
  if (Audio_IsOff()) return;
  for (int32_t i = 0; i < Audio_VoiceCount(); i++) {
    CAudioVoice* const voice = Audio_Voice(i);
    if (voice == nullptr || !voice->inUse) continue;
    const CAudioSound* const sound = Audio_GetSound(voice->soundId);
    if (sound != nullptr && sound->group == index) Audio_StopVoice(voice, false);
  }
}

// Reaches the voices in use now; a voice started later begins at gain 1 from AssignVoice.
void Audio_SetGroupGain(int32_t index, float gain, int32_t ms) {
  if (Audio_IsOff()) return;
  for (int32_t i = 0; i < Audio_VoiceCount(); i++) {
    CAudioVoice* const voice = Audio_Voice(i);
    if (voice == nullptr || !voice->inUse) continue;
    const CAudioSound* const sound = Audio_GetSound(voice->soundId);
    if (sound != nullptr && sound->group == index) Audio_SetVoiceGain(voice, ms, gain);
  }
}

// The answer is inverted: 1 stands for silence. It goes by inUse, so a paused voice counts as
// playing and holds up an unload.
int32_t Audio_VoicesOfGroupPlaying(int32_t index) {
  for (int32_t i = 0; i < Audio_VoiceCount(); i++) {
    const CAudioVoice* const voice = Audio_Voice(i);
    if (voice == nullptr || !voice->inUse) continue;
    const CAudioSound* const sound = Audio_GetSound(voice->soundId);
    if (sound != nullptr && sound->group == index) return 0;
  }
  return 1;
}

void AudioGroup_Free() {
  g_Audio.groups.Free();
  g_Audio.groupCount = 0;
}
