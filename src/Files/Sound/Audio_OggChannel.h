// The channel record of the Ogg player, shared by its streaming channels
// (Audio_Ogg.cpp) and its sync groups (Audio_OggSync.cpp): one decoder over a
// sound held in memory or streamed from its file.
#pragma once

#include <AL/al.h>
#include <tremor/ivorbisfile.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "Files/Base/Thread.h"
#include "Memory/MemoryManager.h"

struct CAudioSound;

// Stream states of a channel.
enum : int32_t { kOggClosed = 0, kOggOpen = 1, kOggLooping = 2, kOggFinished = 3 };

struct SOggChannel {
  OggVorbis_File decoder;
  vorbis_info* pInfo = nullptr;
  ALuint buffers[2] = {0, 0};
  int32_t source = -1;
  int32_t voiceSlot = -1;
  CAudioSound* pSound = nullptr;
  int32_t readPosition = 0;
  int32_t state = kOggClosed;
  uint8_t buffersMade = 0;
  uint8_t inUse = 0;             // under the thread's mutex
  uint8_t command = 0;           // under the thread's mutex
  CAudioSound* pPending = nullptr;
  // Written by the decoding thread, read by the game thread's track position.
  std::atomic<int32_t> buffersConsumed{0};
  int32_t positionMs = 0;
  std::atomic<float> positionSeconds{0.0f};
  float lastGain = 1.0f;
  int64_t length = INT64_MAX;
  // A sync group's channel: two staging halves of 65536 bytes each
  // (memory-manager block, made on first use) and the one being filled.
  char* pStaging = nullptr;
  int32_t stagingHalf = 0;

  SOggChannel() = default;
  ~SOggChannel() { MemoryManager::Free(pStaging); }
  SOggChannel(const SOggChannel&) = delete;
  SOggChannel& operator=(const SOggChannel&) = delete;
};

// Whether the sound is one of the list.
inline bool OggSound_Listed(const CAudioSound* sound, CAudioSound* const* sounds, int32_t count) {
  for (int32_t i = 0; sound != nullptr && i < count; i++)
    if (sounds[i] == sound) return true;
  return false;
}

// Waits until a decoding or group thread has begun the pass after the one
// counted `seen`, or has ended: the pass under way then has ended, and the
// new one took its channels' sounds anew (a pass lasts about 16 ms). No time
// limit: the data the pass reads is freed only after it.
inline void OggThread_WaitForNextPass(const Thread& thread, const std::atomic<uint32_t>& passes, uint32_t seen) {
  while (passes.load() == seen && thread.m_Running.load() != 0) Thread::Sleep(1);
}
