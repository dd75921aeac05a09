// The audio system over OpenAL: sounds (CAudioSound) named by sound ids,
// voices (CAudioVoice) that play them on a fixed pool of OpenAL sources and are
// named by voice handles, start-up and shut-down, the choice of a voice by
// priority, playing, stopping, pausing, the per-frame tick, the controls and
// queries over sounds and voices, and the loaders of the SOND and AUDO chunks.
//
// Sound ids: 0 .. n-1 a sound asset, 100000 + i a buffer sound, 200000 + i a
// play queue, 300000 + i a stream; 400000 and above is a voice handle (from
// 400001, never reused within a run). Everything runs on the game thread.
#pragma once

#include <cstdint>

#include "Memory/cARRAY_CLASS.h"

struct CAudioVoice;
struct CAudioEmitter;

constexpr int32_t kAudioBufferSoundBase = 100000;
constexpr int32_t kAudioQueueBase = 200000;
constexpr int32_t kAudioStreamBase = 300000;
constexpr int32_t kAudioHandleBase = 400000;
constexpr int32_t kAudioFirstHandle = 400001;
constexpr int32_t kAudioDefaultChannels = 128;
constexpr float kAudioSoftStopPriority = -1000000000.0f;

// One sound: an asset of the game file, a buffer sound, a play queue or a
// stream. The texts are memory-manager blocks owned by the record.
struct CAudioSound {
  char* pFileName = nullptr;
  float gain = 1.0f;
  float pitch = 1.0f;
  const uint8_t* pData = nullptr;  // AUDO entry: u32 byte length, then the bytes
  int32_t bufferId = -1;
  int64_t bufferSerial = 0;   // the buffer sound's buffer, told from one that took its id
  int32_t audioDataIndex = -1;
  int32_t alBuffer = -1;           // -1 none yet; 0 none; else the AL buffer
  float gainStep = 0.0f;
  int32_t fadeFramesLeft = 0;
  uint8_t streamed = 0;
  uint8_t compressed = 0;
  uint8_t decompressOnLoad = 0;
  const uint8_t* pCompressedData = nullptr;
  int32_t compressedSize = 0;
  char* pResolvedPath = nullptr;
  float length = 0.0f;
  int32_t sampleRate = 0;
  int32_t channels = 1;
  int64_t totalSamples = 0;
  float startPosition = 0.0f;
  int32_t group = 0;
  int32_t queueFormat = 0;
  int32_t queueChannels = 0;
  CAudioVoice* pQueueVoice = nullptr;
  uint8_t isQueue = 0;

  CAudioSound() = default;
  ~CAudioSound();
  CAudioSound(const CAudioSound&) = delete;
  CAudioSound& operator=(const CAudioSound&) = delete;

  // Played through the Ogg player rather than from an AL buffer.
  bool OggPlayed() const { return streamed != 0 || compressed != 0; }
};

// One playing instance of a sound on one source of the pool.
struct CAudioVoice {
  uint8_t loop = 0;
  uint8_t inUse = 0;
  int32_t stopCountdown = 0;
  uint8_t oggPlayed = 0;
  uint8_t oggStopped = 0;
  int32_t sourceIndex = -1;
  int32_t handle = 0;
  int32_t soundId = -1;
  float priority = 1.0f;
  float pitch = 1.0f;
  float gain = 1.0f;
  float gainStep = 0.0f;
  int32_t fadeFramesLeft = 0;
  int32_t syncGroup = -1;
  int32_t listenerMask = 1;
  CAudioEmitter* pEmitter = nullptr;
};

// --- Global state ---------------------------------------------------------------------------------
struct CAudioListener;
struct CAudioGroup;

// The audio system's state.
struct AudioState {
  // Audio on: the game uses this system and the "-noaudio" switch is not set.
  bool on = false;
  // The source pool (memory-manager block of AL source names) and its length.
  uint32_t* pSources = nullptr;
  int32_t channelCount = kAudioDefaultChannels;
  int32_t voiceLimit = 0;
  // Voice i owns source i; records are appended only.
  cARRAY_CLASS<CAudioVoice> voices;
  int32_t nextVoiceHandle = kAudioFirstHandle;
  cARRAY_CLASS<CAudioSound> assets;
  cARRAY_CLASS<CAudioSound> bufferSounds;
  cARRAY_CLASS<CAudioSound> queues;
  cARRAY_CLASS<CAudioSound> streams;
  // The asset names, parallel to the assets (memory-manager texts, null for a
  // missing record).
  char** ppNames = nullptr;
  int32_t nameCount = 0;
  // The global listener mask (1 at start).
  int32_t listenerMask = 1;
  // Audio groups (Audio_Group.h): group 0 always counts as loaded. Without
  // groups in the AGRP chunk every sound belongs to group 0.
  int32_t groupCount = 0;
  cARRAY_CLASS<CAudioGroup> groups;
  // Emitters (Audio_Emitter.h) and the one listener.
  cARRAY_CLASS<CAudioEmitter> emitters;
  CAudioListener* pListener = nullptr;
};
extern AudioState g_Audio;
// The "-noaudio" switch of the command line.
bool Audio_NoAudio();

inline int32_t Audio_VoiceCount() { return g_Audio.voices.m_Length; }
inline CAudioVoice* Audio_Voice(int32_t i) { return g_Audio.voices.Get(i); }
// The system is off: "-noaudio", or the game does not use this system.
inline bool Audio_IsOff() { return Audio_NoAudio() || !g_Audio.on; }
// The AL source of the voice's pool slot; 0 (no source) for a slot outside
// the pool.
inline uint32_t Audio_SourceOf(const CAudioVoice* voice) {
  if (voice->sourceIndex < 0 || voice->sourceIndex >= g_Audio.channelCount || g_Audio.pSources == nullptr) return 0;
  return g_Audio.pSources[voice->sourceIndex];
}
inline bool Audio_IsQueueId(int32_t id) { return id >= kAudioQueueBase && id < kAudioStreamBase; }
// The first null slot of one of the system's lists, or the first of `grow`
// new ones.
template <typename T>
int32_t Audio_FreeSlot(cARRAY_CLASS<T>& list, int32_t grow) {
  for (int32_t i = 0; i < list.m_Length; i++)
    if (list.Get(i) == nullptr) return i;
  const int32_t slot = list.m_Length;
  list.SetLength(slot + grow);
  return slot;
}
// A source that plays relative to the listener, at its place (simple plays
// and play queues).
void Audio_SetRelativeSource(uint32_t source, float gain, float pitch);

bool AudioGroup_IsLoaded(int32_t group);

// --- Core ---------------------------------------------------------------------------------------
void Audio_Init();
void Audio_CreateSources(int32_t count);
void Audio_SetChannelCount(int32_t count);
CAudioSound* Audio_GetSound(int32_t id);
CAudioVoice* Audio_FindVoice(int32_t handle);
CAudioVoice* Audio_FindQueueVoice(int32_t id);
CAudioVoice* Audio_AllocVoice(int32_t id, float priority);
int32_t Audio_PlaySimpleSound(int32_t id, int32_t loop, float priority);
int32_t Audio_PlaySound(int32_t emitter, int32_t id, int32_t loop, float priority);
int32_t Audio_PlaySoundAt(int32_t id, int32_t loop, float x, float y, float z, float falloffRef, float falloffMax,
                          float falloffFactor, float priority);
bool Audio_StartVoice(CAudioSound* sound, CAudioVoice* voice);
void Audio_StopVoice(CAudioVoice* voice, bool immediate);
void Audio_FreeVoice(CAudioVoice* voice);
void Audio_StopSound(int32_t id);
void Audio_StopAll(bool immediate);
void Audio_PauseVoice(CAudioVoice* voice);
void Audio_ResumeVoice(CAudioVoice* voice);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();
void Audio_Tick();
void Audio_End();
// Prints a pending OpenAL error with the tag.
void Audio_CheckError(const char* tag);
// Frees whatever Audio_End left (a run whose system never started).
void Audio_FreeAll();

// --- Controls and queries ------------------------------------------------------------------------
// Frames of a fade of ms milliseconds at the current room's speed.
int32_t Audio_FadeFrames(int32_t ms);
void Audio_SetGain(int32_t id, float gain, int32_t ms);
float Audio_GetGain(int32_t id);
void Audio_SetPitch(int32_t id, float pitch);
float Audio_GetPitch(int32_t id);
float Audio_SoundLength(int32_t id);
float Audio_GetTrackPos(int32_t id);
void Audio_SetTrackPos(int32_t id, float seconds);
int32_t Audio_IsPlaying(int32_t id);
int32_t Audio_IsPaused(int32_t id);
int32_t Audio_Exists(int32_t id);
int32_t Audio_GetType(int32_t id);
// The name (not a copy): the asset's name, or "<undefined>".
const char* Audio_GetName(int32_t id);
void Audio_SetListenerMaskOfVoice(int32_t handle, int32_t mask);
int32_t Audio_GetListenerMaskOfVoice(int32_t handle);
void Audio_SetVoiceGain(CAudioVoice* voice, int32_t ms, float gain);
void Audio_ApplyVoiceGain(CAudioVoice* voice);
void Audio_ApplySoundGain(int32_t id);
float Audio_SoundGain(int32_t id);
bool Audio_VoiceIsPlaying(const CAudioVoice* voice);
bool Audio_VoiceIsPaused(const CAudioVoice* voice);
// The AL state of a source (AL_INITIAL when the query fails).
int32_t Audio_SourceState(uint32_t source);

// --- Loading ------------------------------------------------------------------------------------
// SOND: the asset records. Prints "Audio_Load()\n"; 1.
int Audio_Load(uint8_t* body, uint32_t length, uint8_t* base);
// AUDO: each asset of the group gets its entry. Offsets count from base; the
// entries must lie inside the file that holds the chunk (the game file, or a
// memory-manager block such as an audio-group file). Prints "Audio_WAVs()\n"; 1.
int Audio_WAVs(uint8_t* body, uint32_t length, uint8_t* base, int group);
void Audio_PrepareSounds();
void Audio_PrepareSound(CAudioSound* sound, int32_t group);
// Whether a sound image for the WAV and AU reader holds its whole header and
// every byte its headers claim up to its samples: that reader reads a header
// whole and sets aside what it claims before it reads, so a cut image, or a
// short one that claims gigabytes, is refused here.
bool Audio_ImageHoldsItsClaims(const uint8_t* image, uint32_t bytes);
int32_t Audio_FindByName(const char* name);
void Audio_FreeSoundData(CAudioSound* sound);

// --- Buffer sounds and play queues ---------------------------------------------------------------
int32_t Audio_CreateBufferSound(int32_t bufferId, int32_t type, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels);
int32_t Audio_FreeBufferSound(int32_t id);
int32_t Audio_CreatePlayQueue(int32_t type, int32_t rate, int32_t channels);
int32_t Audio_FreePlayQueue(int32_t id);
int32_t Audio_QueueSound(int32_t queueId, int32_t bufferId, int32_t offset, int32_t length);
// Unqueues the voice's processed buffers, frees their buffer sounds and, for
// a play queue's voice, sends one event of kind 74 per buffer.
void Audio_ReportQueueBuffers(CAudioVoice* voice, int32_t id, bool shutdown);
// Step 9 of the tick: every play queue reports through its voice.
void Audio_TickQueues();
// Every play queue lets go of its voice (the voice records are about to be
// deleted).
void Audio_ForgetQueueVoices();

// --- Streams and sync groups ---------------------------------------------------------------------
int32_t Audio_CreateStream(const char* fileName);
int32_t Audio_DestroyStream(int32_t id);
int32_t Audio_CreateSyncGroup(bool looping);
void Audio_DestroySyncGroup(int32_t group);
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t id);
void Audio_StartSyncGroup(int32_t group);
void Audio_StopSyncGroup(int32_t group);
void Audio_PauseSyncGroup(int32_t group);
void Audio_ResumeSyncGroup(int32_t group);
float Audio_SyncGroupTrackPos(int32_t group);
int32_t Audio_SyncGroupIsPlaying(int32_t group);

// --- Recording ------------------------------------------------------------------------------------
int32_t Audio_GetRecorderCount();
int32_t Audio_GetRecorderInfo(int32_t device);
int32_t Audio_StartRecording(int32_t device);
int32_t Audio_StopRecording(int32_t index);
// Step 8 of the tick: recordings with more than a tenth of a second waiting
// hand it to game code in an event of kind 73.
void Audio_DeliverRecordings();
// Shut-down: every recording stopped and its device closed.
void Audio_FreeRecordings();

// --- Debug overlay ----------------------------------------------------------------------------------
void Audio_SetDebug(bool on);
void Audio_SetSyncGroupDebug(int32_t group);
// A colour with red in the low byte as the overlay takes it (0xAARRGGBB).
uint32_t Audio_OverlayColour(uint32_t abgr);
// One row per playing source with a bar per queued buffer (overlay bit 16).
void Audio_DrawDebug();
// The frame's end, after the overlay's bars: the view the overlay flags ask for.
void Audio_DrawOverlay();
