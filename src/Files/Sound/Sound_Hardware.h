// The older sound system's playback: the back end SoundHardware (WAV images
// into OpenAL buffers through freealut, each sound played on one of four
// sources in turn, volume fades over room steps, music handed to the media
// player) and the front-end routines the sound builtins call with a sound's
// file name and back-end index. Game thread only.
#pragma once

#include <cstdint>

class MemoryStream;

// One loaded WAV image: its AL buffer and the four sources bound to it.
struct SoundBuffer {
  uint32_t alBuffer = 0;
  uint32_t sources[4] = {};
  int32_t nextSource = 0;  // the source the next play takes (0..3)
  float volume = 1.0f;
  float fadeStep = 0.0f;
  int32_t fadeStepsLeft = 0;
};

// An entry of the back end's sound table; a sound's back-end index is its
// entry's index. Kind 1 marks music (kind 3 is stored as 1); music has no
// buffer.
struct SoundEntry {
  uint8_t inUse = 0;
  int32_t kind = 0;
  SoundBuffer* pBuffer = nullptr;  // owned
};

// The back end. One for the process, made by Sound_Start.
class SoundHardware {
 public:
  float m_MasterVolume = 1.0f;

  // Opens the mixer's one device (shared with the audio system) and the music
  // player. Nothing with audio off.
  void Init();
  // Ends the audio system, frees every buffer, the music player and the
  // device.
  void Quit();
  // A buffer with four sources from a WAV file image; none (and a message)
  // when it does not load.
  SoundBuffer* Load(const uint8_t* bytes, uint32_t length);
  void Play(SoundBuffer* buffer, int loop);
  void Stop(SoundBuffer* buffer);
  int Playing(const SoundBuffer* buffer);
  // A fade over time ms to volume; buffer none means the music.
  void SetVolume(SoundBuffer* buffer, int32_t ms, float volume);
  void SetMasterVolume(float volume);
  void PlayMP3(const char* fileName, int loop);
  void PlayMIDI(const char* fileName, int loop);
  void StopMusic();
  int PlayingMP3();
  void Tick();
};

// The back end object (none before Sound_Start).
extern SoundHardware* g_pSoundHardware;

// Start: the back end with master volume 1, its Init, an empty sound table,
// then the audio system. End: Quit; 1.
void Sound_Start();
int Sound_EndHardware();

// --- Front end ----------------------------------------------------------------------------------
int32_t Sound_AddEntry(int32_t kind);
// data: an AUDO entry (u32 byte length, then the bytes) or none.
int32_t Sound_LoadFromData(const uint8_t* data, int32_t kind);
int32_t Sound_LoadFromStream(MemoryStream* stream, int32_t kind);
// Frees the entry's buffer and sources; the entry may be taken again.
void Sound_ReleaseEntry(int32_t index);
void Sound_Play(const char* fileName, int32_t index, int loop);
void Sound_Stop(const char* fileName, int32_t index);
int Sound_IsPlaying(const char* fileName, int32_t index);
void Sound_StopAll();
void Sound_SetVolume(int32_t index, int32_t ms, float volume);
void Sound_SetMasterVolume(float volume);

// The table, for tests: its length and an entry (none outside it).
int32_t Sound_EntryCount();
SoundEntry* Sound_Entry(int32_t index);
