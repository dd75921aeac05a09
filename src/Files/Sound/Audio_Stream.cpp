// Streams and sync groups on the audio system's side: a stream is a sound made
// at run time from the name of an Ogg file in the installed folder (id 300000
// + slot); a sync group is a set of compressed sounds that the Ogg player
// mixes into one source so that they stay in step.
#include <AL/al.h>

#include "Files/Base/Console.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Memory/MemoryManager.h"

int32_t Audio_CreateStream(const char* fileName) {
  const int32_t slot = Audio_FreeSlot(g_Audio.streams, 1);
  CAudioSound* const sound = new CAudioSound();
  sound->pFileName = MemoryManager_StrDup(fileName != nullptr ? fileName : "", __FILE__, __LINE__);
  sound->streamed = 1;
  sound->compressed = 1;
  sound->alBuffer = 0;
  g_Audio.streams.Set(slot, sound);
  DebugConsole->Output("create stream %d\n", kAudioStreamBase + slot);
  return kAudioStreamBase + slot;
}

int32_t Audio_DestroyStream(int32_t id) {
  if (id < kAudioStreamBase || id >= kAudioHandleBase) {
    DebugConsole->Output("audio_destroy_stream : Invalid stream id: %d\n", id);
    return -1;
  }
  const int32_t slot = id - kAudioStreamBase;
  if (slot >= g_Audio.streams.m_Length || g_Audio.streams.Get(slot) == nullptr) return -1;
  for (int32_t i = 0; i < Audio_VoiceCount(); i++) {
    CAudioVoice* const voice = Audio_Voice(i);
    if (voice != nullptr && voice->soundId == id) Audio_StopVoice(voice, true);
  }
  CAudioSound* const sound = g_Audio.streams.Get(slot);
  // No decoding thread or sync group may read the stream once it is gone.
  if (!Audio_IsOff()) g_OggAudio.ForgetSounds(&sound, 1);
  g_Audio.streams.Set(slot, nullptr);
  delete sound;
  return 1;
}

int32_t Audio_CreateSyncGroup(bool looping) {
  if (Audio_IsOff()) return -1;
  const int32_t group = g_OggAudio.CreateSyncGroup(looping);
  Audio_CheckError("Audio_CreateSyncGroup");
  return group;
}

void Audio_DestroySyncGroup(int32_t group) {
  if (!Audio_IsOff()) g_OggAudio.DestroySyncGroup(group);
}

int32_t Audio_PlayInSyncGroup(int32_t group, int32_t id) {
  if (Audio_IsOff()) return -1;
  CAudioSound* const sound = Audio_GetSound(id);
  if (sound == nullptr) {
    DebugConsole->Output("Error: no sound exists for soundid %d\n", id);
    return -1;
  }
  if (!sound->OggPlayed()) {
    DebugConsole->Output("Error: cannot play uncompressed sounds in a sync group\n");
    return -1;
  }
  if (!AudioGroup_IsLoaded(sound->group)) {
    DebugConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(id), sound->group);
    return -1;
  }
  COggAudio::ResolvePath(sound);
  // A sound the group did not take (no such group, every channel taken) is
  // reported as a failure.
  return g_OggAudio.PlaySound(-1, sound, false, 0.0f, group) != 0 ? 0 : -1;
}

void Audio_StartSyncGroup(int32_t group) {
  if (!Audio_IsOff()) g_OggAudio.StartSyncGroup(group);
}
void Audio_StopSyncGroup(int32_t group) {
  if (!Audio_IsOff()) g_OggAudio.StopSyncGroup(group);
}
void Audio_PauseSyncGroup(int32_t group) {
  if (!Audio_IsOff()) g_OggAudio.PauseSyncGroup(group);
}
void Audio_ResumeSyncGroup(int32_t group) {
  if (!Audio_IsOff()) g_OggAudio.ResumeSyncGroup(group);
}

float Audio_SyncGroupTrackPos(int32_t group) {
  if (Audio_IsOff()) return -1.0f;
  return g_OggAudio.SyncGroupTrackPosition(group);
}

int32_t Audio_SyncGroupIsPlaying(int32_t group) {
  if (Audio_IsOff()) return 0;
  return g_OggAudio.SyncGroupIsPlaying(group);
}
