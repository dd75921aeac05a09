// Audio groups: sets of sounds whose data lies in "audiogroup%d.dat" in the
// installed folder rather than in the game file. Index i of the table is group
// i; group 0 is the game file's own data and always counts as loaded. A group
// goes unloaded -> loading (file read, sounds prepared on a worker) -> loaded
// -> unloading (its voices fade out) -> unloaded.
#pragma once

#include <cstdint>

#include "Memory/cARRAY_CLASS.h"

class Mutex;
struct Thread;
struct CAudioSound;

enum : int32_t {
  kAudioGroupUnloaded = 0,
  kAudioGroupLoading = 1,
  kAudioGroupLoaded = 2,
  kAudioGroupUnloading = 3,
};

struct CAudioGroup {
  int32_t state = kAudioGroupUnloaded;
  int32_t index = 0;
  int32_t soundCount = 0;      // sounds of the group, counted at preparation
  int32_t listLength = 0;      // entries filled in ppSounds
  int32_t soundsPrepared = 0;  // progress of the current load (worker)
  int32_t progress = 0;        // percent, under pMutex
  uint8_t* pFile = nullptr;    // the group file while loading or loaded (memory-manager block)
  char* pName = nullptr;       // memory-manager text, null when the group has none
  Thread* pWorker = nullptr;   // made on the first load and kept
  Mutex* pMutex = nullptr;     // guards progress
  CAudioSound** ppSounds = nullptr;  // memory-manager block of soundCount entries

  CAudioGroup() = default;
  ~CAudioGroup();
  CAudioGroup(const CAudioGroup&) = delete;
  CAudioGroup& operator=(const CAudioGroup&) = delete;
};

// 1 when the bytes are a group file whose AUDO table and entries all lie
// inside it: "AUDO" at offset 8, a chunk length other than 0 that fits, and
// every entry's length word and bytes inside the file.
bool AudioGroup_CheckFile(const uint8_t* file, uint32_t size);
// The AGRP chunk: one record per group (a name offset). Prints
// "AudioGroup_Load()\n"; 1.
int AudioGroup_Load(uint8_t* body, uint32_t length, uint8_t* base);
// Counts each group's sounds and lists them (before the default group is
// prepared).
void AudioGroup_AssignSounds();
// audio_group_load: 1 when a load began.
int32_t AudioGroup_StartLoad(int32_t index);
// The game-thread half of a load: reads and checks the file, sets the
// sounds' data and the state loading. 1 when it began.
int32_t AudioGroup_BeginLoad(int32_t index);
// The worker's step: prepares the next sound of the group and updates the
// progress; false when every sound is done.
bool AudioGroup_PrepareNext(CAudioGroup* group);
int32_t AudioGroup_Unload(int32_t index);
double AudioGroup_LoadProgress(int32_t index);
// The name, null when the group has none, "<undefined>" for no group.
const char* AudioGroup_GetName(int32_t index);
// First in every Audio_Tick: finishes loads and unloads.
void AudioGroup_Tick();
void Audio_StopGroup(int32_t index);
void Audio_SetGroupGain(int32_t index, float gain, int32_t ms);
// 0 when a voice in use plays a sound of the group, else 1.
int32_t Audio_VoicesOfGroupPlaying(int32_t index);
// Shut-down: every group, its worker and its file.
void AudioGroup_Free();
