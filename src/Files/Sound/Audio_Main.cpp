// The audio system's core: its global state, start-up and shut-down, the
// source pool, the choice of a voice, the three ways of playing, stopping,
// pausing and the per-frame tick.
#include "Files/Sound/Audio_Main.h"

#include <algorithm>

#include <AL/al.h>
#include <AL/alc.h>

#include "Files/Base/Console.h"
#include "Files/Option/Option_Main.h"
#include "Files/Base/CommandLine.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Memory/MemoryManager.h"

// Plays sounds on a pool of OpenAL sources, where voice i owns source i for as long as the pool
// lives. A play call finds the sound, gets a voice from Audio_AllocVoice, gives it a new handle,
// sets up its source and ends in Audio_StartVoice. Ogg voices are started, stopped and paused
// through g_OggAudio, the others by direct OpenAL calls. Audio_Tick then carries out fades,
// delayed stops and emitter movement. The state is shared through g_Audio, which Audio_Init must
// have switched on. Many calls take either a sound id or, from kAudioHandleBase up, a voice
// handle.
AudioState g_Audio;

CAudioSound::~CAudioSound() { Audio_FreeSoundData(this); }

bool Audio_NoAudio() { return !g_CommandLine.audioOn; }

namespace {

// The name table covers the asset ids alone, so a buffer, queue or stream sound falls back to its
// file name, or to an empty text.
const char* SoundName(int32_t id, const CAudioSound* sound) {
  if (id >= 0 && id < g_Audio.nameCount && g_Audio.ppNames[id] != nullptr) return g_Audio.ppNames[id];
  return sound->pFileName != nullptr ? sound->pFileName : "";
}

// A fresh record appended to the voice list: it owns the next source.
CAudioVoice* NewVoice() {
  // The count before growing becomes the source index. Audio_AllocVoice calls this only below
  // voiceLimit, which equals the number of sources, so the index stays inside pSources.
  const int32_t index = Audio_VoiceCount();
  CAudioVoice* const voice = new CAudioVoice();
  voice->sourceIndex = index;
  voice->listenerMask = g_Audio.listenerMask;
  g_Audio.voices.SetLength(index + 1);
  g_Audio.voices.Set(index, voice);
  return voice;
}

// Steps 1 to 4 shared by the three play operations: the sound, its group and
// a voice with its new handle. Fills *result with the early answer when there
// is none.
CAudioVoice* BeginPlay(int32_t id, float priority, int32_t groupFailure, CAudioSound** soundOut, int32_t* result) {
  *result = -1;
  // The caller returns *result as its own answer: -1 when audio is off or no voice could be had, 0
  // for an unknown sound, and groupFailure for an unloaded group, which is -1 from
  // Audio_PlaySimpleSound and 0 from the two positional plays.
  if (Audio_IsOff()) return nullptr;
  CAudioSound* const sound = Audio_GetSound(id);
  if (sound == nullptr) {
    DebugConsole->Output("Error: no sound exists for soundid %d\n", id);
    *result = 0;
    return nullptr;
  }
  if (!AudioGroup_IsLoaded(sound->group)) {
    DebugConsole->Output("%s: Audio Group %d is not loaded\n", SoundName(id, sound), sound->group);
    *result = groupFailure;
    return nullptr;
  }
  CAudioVoice* const voice = Audio_AllocVoice(id, priority);
  if (voice == nullptr) return nullptr;
  // A queue goes on playing and queueing on the voice its play gave it.
  if (sound->isQueue) sound->pQueueVoice = voice;
  *soundOut = sound;
  return voice;
}

// The new handle cuts off the old one: whoever still holds the handle of the voice's previous
// sound no longer finds it. It must run before Audio_StartVoice, which reads loop.
void AssignVoice(CAudioVoice* voice, int32_t id, int32_t loop, float priority) {
  voice->handle = g_Audio.nextVoiceHandle++;
  voice->soundId = id;
  voice->loop = loop > 0 ? 1 : 0;
  voice->priority = priority;
  voice->gain = 1.0f;
  voice->gainStep = 0.0f;
  voice->fadeFramesLeft = 0;
}

void FreeSoundList(cARRAY_CLASS<CAudioSound>& list) { list.Free(); }

void FreeNames() {
  for (int32_t i = 0; i < g_Audio.nameCount; i++) MemoryManager::Free(g_Audio.ppNames[i]);
  MemoryManager::Free(g_Audio.ppNames);
  g_Audio.ppNames = nullptr;
  g_Audio.nameCount = 0;
}

// Detaches every source from its buffer, deletes the pool and frees it.
void DeleteSources() {
  // The pointer is tested rather than the count, because Audio_FreeAll sets channelCount to the
  // default without making a pool.
  if (g_Audio.pSources == nullptr) return;
  for (int32_t i = 0; i < g_Audio.channelCount; i++) alSourcei(g_Audio.pSources[i], AL_BUFFER, 0);
  alDeleteSources(g_Audio.channelCount, g_Audio.pSources);
  MemoryManager::Free(g_Audio.pSources);
  g_Audio.pSources = nullptr;
}

// Deletes every voice record. Play queues hold their voice, so they let go
// of it first: each takes a new one on its next queue or play.
void DeleteVoices() {
  Audio_ForgetQueueVoices();
  g_Audio.voices.Free();
}

}  // namespace

// --- Start-up -------------------------------------------------------------------------------------

void Audio_CheckError(const char* tag) {
  // alGetError also clears the error it returns, so a check before a step keeps an older error
  // from being blamed on that step.
  const ALenum error = alGetError();
  if (error == AL_NO_ERROR) return;
  if (tag != nullptr)
    DebugConsole->Output("OpenAL error: %d (%s)\n", error, tag);
  else
    DebugConsole->Output("OpenAL error: %d\n", error);
}

int32_t Audio_SourceState(uint32_t source) {
  // If the query fails, the source reads as AL_INITIAL, which Audio_AllocVoice treats as finished.
  ALint state = AL_INITIAL;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  return state;
}

// The system comes on only if the game option, the command line and a current OpenAL context all
// allow it. An existing listener is kept; its position and orientation are reset, its velocity and
// gain are not.
void Audio_Init() {
  g_Audio.on = g_GameOptions.newAudio;
  if (Audio_NoAudio()) g_Audio.on = false;
  if (!g_Audio.on) return;
  // Without a current context (the device could not be opened) nothing can
  // play: the system stays off rather than call OpenAL without one.
  if (alcGetCurrentContext() == nullptr) {
    DebugConsole->Output("Audio_Init: no audio device\n");
    g_Audio.on = false;
    return;
  }
  if (g_Audio.pListener == nullptr) g_Audio.pListener = new CAudioListener();
  Audio_CreateSources(kAudioDefaultChannels);
  alDistanceModel(AL_INVERSE_DISTANCE);
  CAudioListener* const listener = g_Audio.pListener;
  listener->x = listener->y = listener->z = 0.0f;
  listener->lookX = 0.0f;
  listener->lookY = 0.0f;
  listener->lookZ = 1.0f;
  listener->upX = 0.0f;
  listener->upY = 1.0f;
  listener->upZ = 0.0f;
  Audio_CheckError("Audio_Init");
}

namespace {

// How many sources the device can hold: its mono and stereo sources together.
int32_t SourceLimit() {
  ALCdevice* const device = alcGetContextsDevice(alcGetCurrentContext());
  if (device == nullptr) return 0;
  ALCint mono = 0, stereo = 0;
  alcGetIntegerv(device, ALC_MONO_SOURCES, 1, &mono);
  alcGetIntegerv(device, ALC_STEREO_SOURCES, 1, &stereo);
  return std::max(0, mono) + std::max(0, stereo);
}

}  // namespace

void Audio_CreateSources(int32_t count) {
  // Does not free an earlier pool, so DeleteSources must run first. As an example, 1000 wanted on
  // a device with 255 mono and 1 stereo source makes 256, prints the out-of-memory error and goes
  // on with 256.
  if (count < 0) count = 0;
  // A count past the device's sources is never given (the library refuses it
  // as out of memory), and its pool of names alone may not fit in memory: the
  // pool holds what the device can give.
  const int32_t wanted = count;
  count = std::min(count, SourceLimit());
  g_Audio.pSources = static_cast<uint32_t*>(
      MemoryManager::Alloc(uint32_t(count) * uint32_t(sizeof(uint32_t)), __FILE__, __LINE__,
                           MemoryFill::Zero));
  // An error an earlier call left is reported as its own, not taken for this one.
  Audio_CheckError("Audio_CreateSources");
  ALenum error = AL_NO_ERROR;
  if (count > 0) {
    alGenSources(count, g_Audio.pSources);
    error = alGetError();
  }
  if (error != AL_NO_ERROR) {
    count = 0;  // the library makes all of them or none
  } else if (wanted > count) {
    error = AL_OUT_OF_MEMORY;  // its answer to a count past its sources
  }
  if (error != AL_NO_ERROR) DebugConsole->Output("Error creating audio sources %d\n", error);
  // The voice limit follows what was really made. With 0 sources Audio_AllocVoice never creates a
  // voice, and the play calls answer -1.
  g_Audio.channelCount = count;
  g_OggAudio.Init(4, count);
  g_Audio.voiceLimit = count;
  Audio_CheckError("Audio_CreateSources");
}

void Audio_SetChannelCount(int32_t count) {
  if (!g_Audio.on) return;
  if (count < 2) count = 2;
  // A count past the device's sources names the pool it already holds.
  if (count == g_Audio.channelCount || std::min(count, SourceLimit()) == g_Audio.channelCount) return;
  DebugConsole->Output("Audio setting channel count to %d\n", count);
  // The order matters: the voices stop and the Ogg player ends while the sources still exist, and
  // the emitters drop their voice pointers before the records are deleted. Handles given out
  // earlier find nothing afterwards.
  Audio_StopAll(true);
  g_OggAudio.Destroy();
  Audio_ClearEmitterVoices();
  DeleteSources();
  DeleteVoices();
  Audio_CreateSources(count);
}

// --- Lookups --------------------------------------------------------------------------------------

CAudioSound* Audio_GetSound(int32_t id) {
  // Each kind of sound has its own id range, and the slot is the id less the base of its range:
  // kAudioQueueBase + 2 is queue 2. A slot may be empty, so the result can be null even for an id
  // in range.
  if (id >= 0 && id < g_Audio.assets.m_Length) return g_Audio.assets.Get(id);
  if (id >= kAudioBufferSoundBase && id - kAudioBufferSoundBase < g_Audio.bufferSounds.m_Length)
    return g_Audio.bufferSounds.Get(id - kAudioBufferSoundBase);
  if (id >= kAudioQueueBase && id - kAudioQueueBase < g_Audio.queues.m_Length)
    return g_Audio.queues.Get(id - kAudioQueueBase);
  if (id >= kAudioStreamBase && id - kAudioStreamBase < g_Audio.streams.m_Length)
    return g_Audio.streams.Get(id - kAudioStreamBase);
  return nullptr;
}

CAudioVoice* Audio_FindVoice(int32_t handle) {
  for (int32_t i = 0; i < Audio_VoiceCount(); i++) {
    CAudioVoice* const voice = Audio_Voice(i);
    // A voice in a soft stop is passed over, so its handle goes dead as soon as the stop is asked
    // for, not when the source ends.
    if (voice != nullptr && voice->handle == handle && voice->inUse && voice->stopCountdown == 0) return voice;
  }
  return nullptr;
}

// Unlike Audio_FindVoice this does not ask for inUse, so a queue also gets back a voice that it
// holds but has not started.
CAudioVoice* Audio_FindQueueVoice(int32_t id) {
  for (int32_t i = 0; i < Audio_VoiceCount(); i++) {
    CAudioVoice* const voice = Audio_Voice(i);
    if (voice != nullptr && voice->stopCountdown == 0 && voice->soundId == id) return voice;
  }
  return nullptr;
}

// --- Choosing a voice ----------------------------------------------------------------------------

CAudioVoice* Audio_AllocVoice(int32_t id, float priority) {
  if (Audio_NoAudio()) return nullptr;
  CAudioSound* const sound = Audio_GetSound(id);
  const bool newIsOgg = sound != nullptr && sound->OggPlayed();
  // A queue keeps the voice it has, since its buffers are queued on that source.
  if (sound != nullptr && sound->isQueue) {
    if (CAudioVoice* const voice = Audio_FindQueueVoice(id)) return voice;
  }
  for (int32_t i = 0; i < Audio_VoiceCount(); i++) {
    CAudioVoice* const voice = Audio_Voice(i);
    if (voice == nullptr) continue;
    const ALuint source = Audio_SourceOf(voice);
    if (Audio_IsQueueId(voice->soundId)) {
      ALint queued = 0;
      alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
      // Buffers still queued belong to the queue even when the voice is not in use, so this pass
      // leaves the voice alone.
      if (queued > 0) continue;
    }
    if (!voice->inUse) return voice;
    // A voice that plays an AL buffer is not marked when it runs out; the source's state shows it,
    // and the voice is cleaned up here, when one is needed.
    if (!voice->oggPlayed) {
      const ALint state = Audio_SourceState(source);
      if (state == AL_STOPPED || state == AL_INITIAL) {
        Audio_FreeVoice(voice);
        return voice;
      }
    } else if (voice->oggStopped && newIsOgg && voice->stopCountdown == 0) {
      if (voice->pEmitter != nullptr) Audio_EmitterRemoveVoice(voice->pEmitter, voice);
      return voice;
    }
  }
  if (Audio_VoiceCount() < g_Audio.voiceLimit) return NewVoice();
  // Every voice is busy: take the one of lowest priority below the new one.
  CAudioVoice* chosen = nullptr;
  // Only a strictly lower priority gives way, and the first of equals is taken. With voices at 5,
  // 2 and 2, a new sound of priority 3 takes the second voice, while one of priority 2 gets null.
  // An Ogg voice is never taken for a sound that is not Ogg.
  for (int32_t i = 0; i < Audio_VoiceCount(); i++) {
    CAudioVoice* const voice = Audio_Voice(i);
    if (voice == nullptr || voice->priority >= priority) continue;
    if (voice->oggPlayed && !newIsOgg) continue;
    if (chosen == nullptr || voice->priority < chosen->priority) chosen = voice;
  }
  if (chosen != nullptr) Audio_StopVoice(chosen, true);
  return chosen;
}

// --- Playing ----------------------------------------------------------------------------------------

void Audio_SetRelativeSource(uint32_t source, float gain, float pitch) {
  // Sources are reused, so what an emitter set on this one earlier must be overwritten. A relative
  // source at (0, 0, 0) sits on the listener and moves with it.
  alSourcef(source, AL_MAX_DISTANCE, 100000.0f);
  alSourcef(source, AL_GAIN, gain);
  alSourcef(source, AL_PITCH, pitch);
  alSourcei(source, AL_SOURCE_RELATIVE, 1);
  alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
}

int32_t Audio_PlaySimpleSound(int32_t id, int32_t loop, float priority) {
  CAudioSound* sound = nullptr;
  int32_t result = -1;
  CAudioVoice* const voice = BeginPlay(id, priority, -1, &sound, &result);
  if (voice == nullptr) return result;
  const ALuint source = Audio_SourceOf(voice);
  // A queue that already plays goes on undisturbed under its present handle; the call answers -1.
  if (sound->isQueue && Audio_SourceState(source) == AL_PLAYING) return -1;
  if (const ALenum error = alGetError(); error != AL_NO_ERROR)
    DebugConsole->Output("Error before playing sample %d\n", error);
  AssignVoice(voice, id, loop, priority);
  voice->listenerMask = g_Audio.listenerMask;
  Audio_SetRelativeSource(source, sound->gain, sound->pitch);
  Audio_StartVoice(sound, voice);
  if (const ALenum error = alGetError(); error != AL_NO_ERROR)
    DebugConsole->Output("Error playing simple sound %d\n", error);
  return voice->handle;
}

int32_t Audio_PlaySound(int32_t emitterIndex, int32_t id, int32_t loop, float priority) {
  if (Audio_IsOff()) return -1;
  if (const ALenum error = alGetError(); error != AL_NO_ERROR)
    DebugConsole->Output("Error prior to playing sample 2 %d\n", error);
  if (emitterIndex < 0 || emitterIndex >= g_Audio.emitters.m_Length) return -1;
  CAudioEmitter* const emitter = g_Audio.emitters.Get(emitterIndex);
  if (emitter == nullptr || !emitter->active) {
    DebugConsole->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterIndex);
    return -1;
  }
  CAudioSound* sound = nullptr;
  int32_t result = -1;
  CAudioVoice* const voice = BeginPlay(id, priority, 0, &sound, &result);
  if (voice == nullptr) return result;
  AssignVoice(voice, id, loop, priority);
  // Links voice and emitter, so that Audio_Tick moves the source along with the emitter.
  Audio_EmitterAddVoice(emitter, voice);
  if (const ALenum error = alGetError(); error != AL_NO_ERROR)
    DebugConsole->Output("Error prior to playing sample %d\n", error);
  const ALuint source = Audio_SourceOf(voice);
  alSourcei(source, AL_SOURCE_RELATIVE, 0);
  alSourcef(source, AL_MAX_DISTANCE, emitter->falloffMax);
  // The gains multiply: a sound at 0.5 on an emitter at 0.8 starts at 0.4. The voice's own gain
  // was just set to 1, so it changes nothing yet.
  alSourcef(source, AL_GAIN, sound->gain * emitter->gain);
  alSourcef(source, AL_PITCH, emitter->pitch * sound->pitch);
  alSourcef(source, AL_REFERENCE_DISTANCE, emitter->falloffRef);
  alSourcef(source, AL_ROLLOFF_FACTOR, emitter->falloffFactor);
  alSource3f(source, AL_POSITION, emitter->x, emitter->y, emitter->z);
  alSource3f(source, AL_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
  Audio_StartVoice(sound, voice);
  if (const ALenum error = alGetError(); error != AL_NO_ERROR) DebugConsole->Output("Error playing sample %d\n", error);
  return voice->handle;
}

// No emitter is attached, so Audio_Tick does not move this voice: it stays at the point given
// here.
int32_t Audio_PlaySoundAt(int32_t id, int32_t loop, float x, float y, float z, float falloffRef, float falloffMax,
                          float falloffFactor, float priority) {
  CAudioSound* sound = nullptr;
  int32_t result = -1;
  CAudioVoice* const voice = BeginPlay(id, priority, 0, &sound, &result);
  if (voice == nullptr) return result;
  AssignVoice(voice, id, loop, priority);
  if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error prior to playing sample\n");
  const ALuint source = Audio_SourceOf(voice);
  alSourcei(source, AL_SOURCE_RELATIVE, 0);
  alSourcef(source, AL_GAIN, sound->gain);
  alSourcef(source, AL_PITCH, sound->pitch);
  if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error setting sample buffer\n");
  alSourcef(source, AL_MAX_DISTANCE, falloffMax);
  if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error playing sample\n");
  alSourcef(source, AL_REFERENCE_DISTANCE, falloffRef);
  alSourcef(source, AL_ROLLOFF_FACTOR, falloffFactor);
  alSource3f(source, AL_POSITION, x, y, z);
  alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
  if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error updating sample position\n");
  Audio_StartVoice(sound, voice);
  alGetError();
  return voice->handle;
}

// Takes one of three ways: a queue has its buffers on the source already and is just played, Ogg
// data goes to the Ogg player, and the rest needs a prepared AL buffer. A sound with none of these
// starts nothing.
bool Audio_StartVoice(CAudioSound* sound, CAudioVoice* voice) {
  if (Audio_NoAudio() || sound == nullptr || voice == nullptr) return false;
  const ALuint source = Audio_SourceOf(voice);
  bool started = false;
  if (sound->isQueue) {
    alSourcePlay(source);
    started = true;
  } else if (sound->OggPlayed()) {
    COggAudio::ResolvePath(sound);
    started = g_OggAudio.PlaySound(voice->sourceIndex, sound, voice->loop != 0, sound->startPosition, -1) != 0;
  } else if (sound->alBuffer >= 1) {
    alSourcei(source, AL_BUFFER, sound->alBuffer);
    if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error setting sample buffer\n");
    alSourcei(source, AL_LOOPING, voice->loop ? AL_TRUE : AL_FALSE);
    // The offset applies to the attached buffer, so it is set after AL_BUFFER and before the play.
    if (sound->startPosition > 0.0f) {
      alSourcef(source, AL_SEC_OFFSET, sound->startPosition);
      Audio_CheckError("set track position offset failed");
    }
    alSourcePlay(source);
    started = true;
  }
  // When nothing started the flags stay as they were, so a voice that was free can be handed out
  // again by the next Audio_AllocVoice.
  if (started) {
    voice->oggStopped = 0;
    voice->oggPlayed = sound->OggPlayed() ? 1 : 0;
    voice->inUse = 1;
  }
  return started;
}

// --- Stopping and pausing ------------------------------------------------------------------------

void Audio_StopVoice(CAudioVoice* voice, bool immediate) {
  if (Audio_NoAudio() || voice == nullptr) return;
  // A queue's voice is stopped even when not in use, because its source may still hold queued
  // buffers.
  if (!voice->inUse && !Audio_IsQueueId(voice->soundId)) return;
  if (immediate) {
    voice->oggStopped = 1;
    // An Ogg voice is not freed here: it stays in use with oggStopped set, and Audio_AllocVoice
    // may give it to another Ogg sound.
    if (voice->oggPlayed) {
      g_OggAudio.StopSound(voice->sourceIndex);
      return;
    }
    alSourceStop(Audio_SourceOf(voice));
    if (const ALenum error = alGetError(); error != AL_NO_ERROR)
      DebugConsole->Output("Error stopping sound %d error code %d\n", voice->soundId, error);
    Audio_FreeVoice(voice);
    return;
  }
  // A soft stop mutes the source now and lets Audio_Tick end it. The countdown is 1 here and
  // becomes 2 at the next tick, which stops the voice at once; an Ogg voice, which is not freed by
  // that, reaches 3 a tick later and returns to 0. Asking again meanwhile changes nothing.
  if (voice->stopCountdown == 0) {
    voice->stopCountdown = 1;
    voice->gain = 0.0f;
    voice->priority = kAudioSoftStopPriority;
    alSourcef(Audio_SourceOf(voice), AL_GAIN, 0.0f);
  }
}

void Audio_FreeVoice(CAudioVoice* voice) {
  if (voice == nullptr) return;
  voice->inUse = 0;
  voice->stopCountdown = 0;
  voice->oggStopped = 0;
  if (voice->pEmitter != nullptr) Audio_EmitterRemoveVoice(voice->pEmitter, voice);
  voice->pEmitter = nullptr;
  // The queue's buffers are reported while they are still on the source, since setting AL_BUFFER
  // to 0 empties its queue. Detaching also lets the buffer be deleted later.
  if (Audio_IsQueueId(voice->soundId)) Audio_ReportQueueBuffers(voice, voice->soundId, true);
  alSourcei(Audio_SourceOf(voice), AL_BUFFER, 0);
}

void Audio_StopSound(int32_t id) {
  if (Audio_IsOff()) return;
  if (id >= kAudioHandleBase) {
    Audio_StopVoice(Audio_FindVoice(id), false);
    return;
  }
  for (int32_t i = 0; i < Audio_VoiceCount(); i++) {
    CAudioVoice* const voice = Audio_Voice(i);
    if (voice != nullptr && voice->soundId == id && !voice->oggStopped) Audio_StopVoice(voice, false);
  }
}

void Audio_StopAll(bool immediate) {
  for (int32_t i = 0; i < Audio_VoiceCount(); i++) Audio_StopVoice(Audio_Voice(i), immediate);
}

void Audio_PauseVoice(CAudioVoice* voice) {
  if (voice == nullptr || !voice->inUse || Audio_GetSound(voice->soundId) == nullptr) return;
  if (voice->oggPlayed) {
    g_OggAudio.PauseSound(voice->sourceIndex);
    return;
  }
  const ALuint source = Audio_SourceOf(voice);
  // Only a playing source is paused, so one that has ended is not later taken for a paused one by
  // Audio_ResumeVoice.
  if (Audio_SourceState(source) == AL_PLAYING) {
    alSourcePause(source);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR)
      DebugConsole->Output("Error pausing sound %d error code %d\n", voice->soundId, error);
  }
}

void Audio_ResumeVoice(CAudioVoice* voice) {
  if (voice == nullptr || !voice->inUse || Audio_GetSound(voice->soundId) == nullptr) return;
  if (voice->oggPlayed) {
    g_OggAudio.ResumeSound(voice->sourceIndex);
    return;
  }
  const ALuint source = Audio_SourceOf(voice);
  // The test for AL_PAUSED is needed because alSourcePlay on a playing source starts it over from
  // the beginning, and on a stopped one plays it again.
  if (Audio_SourceState(source) == AL_PAUSED) {
    alSourcePlay(source);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR)
      DebugConsole->Output("Error resuming sound %d error code %d\n", voice->soundId, error);
  }
}

namespace {

// Applies op to the voice of a handle (null when none), or to every voice of
// a sound id.
void ForVoicesOf(int32_t id, void (*op)(CAudioVoice*)) {
  // op must accept null, which it gets for a handle that names no live voice.
  if (id >= kAudioHandleBase) {
    op(Audio_FindVoice(id));
    return;
  }
  for (int32_t i = 0; i < Audio_VoiceCount(); i++) {
    CAudioVoice* const voice = Audio_Voice(i);
    if (voice != nullptr && voice->soundId == id) op(voice);
  }
}

}  // namespace

void Audio_PauseSound(int32_t id) {
  if (!Audio_IsOff()) ForVoicesOf(id, Audio_PauseVoice);
}

void Audio_ResumeSound(int32_t id) {
  if (!Audio_IsOff()) ForVoicesOf(id, Audio_ResumeVoice);
}

void Audio_PauseAll() {
  if (Audio_IsOff()) return;
  for (int32_t i = 0; i < Audio_VoiceCount(); i++) Audio_PauseVoice(Audio_Voice(i));
}

void Audio_ResumeAll() {
  if (Audio_IsOff()) return;
  for (int32_t i = 0; i < Audio_VoiceCount(); i++) Audio_ResumeVoice(Audio_Voice(i));
}

// --- The per-frame tick ------------------------------------------------------------------------------

namespace {

// Takes one frame's step and clamps to 0 to 1: 0.9 with a step of 0.25 gives 1.15 and ends at 1.
// Callers check that frames are left.
void AdvanceFade(float* gain, float step, int32_t* framesLeft) {
  *gain += step;
  if (*gain < 0.0f) *gain = 0.0f;
  if (*gain > 1.0f) *gain = 1.0f;
  *framesLeft -= 1;
}

void FadeSounds(cARRAY_CLASS<CAudioSound>& list) {
  for (int32_t i = 0; i < list.m_Length; i++) {
    CAudioSound* const sound = list.Get(i);
    if (sound != nullptr && sound->fadeFramesLeft > 0) AdvanceFade(&sound->gain, sound->gainStep, &sound->fadeFramesLeft);
  }
}

}  // namespace

void Audio_Tick() {
  if (!g_Audio.on) return;
  // Groups come before the voices, so an unload sees the previous tick's result: a buffer voice
  // stopped softly is freed by the loop below in the first tick, and the group's file goes in the
  // second.
  AudioGroup_Tick();
  if (g_Audio.pListener != nullptr) AudioListener_Apply();
  Audio_CheckError("Audio_Tick Start");
  g_OggAudio.Update();

  FadeSounds(g_Audio.assets);
  FadeSounds(g_Audio.bufferSounds);
  FadeSounds(g_Audio.queues);

  for (int32_t i = 0; i < Audio_VoiceCount(); i++) {
    CAudioVoice* const voice = Audio_Voice(i);
    if (voice == nullptr || !voice->inUse) continue;
    // A voice in a soft stop skips the gain update, which keeps the zero gain set on its source.
    if (voice->stopCountdown == 0) {
      if (voice->fadeFramesLeft > 0) AdvanceFade(&voice->gain, voice->gainStep, &voice->fadeFramesLeft);
      Audio_ApplyVoiceGain(voice);
    } else {
      voice->stopCountdown += 1;
      if (voice->stopCountdown == 2)
        Audio_StopVoice(voice, true);
      else if (voice->stopCountdown >= 3)
        voice->stopCountdown = 0;
    }
  }

  for (int32_t e = 0; e < g_Audio.emitters.m_Length; e++) {
    CAudioEmitter* const emitter = g_Audio.emitters.Get(e);
    if (emitter == nullptr || !emitter->active) continue;
    for (int32_t v = 0; v < emitter->voiceCount; v++) {
      CAudioVoice* const voice = emitter->ppVoices[v];
      if (voice == nullptr) continue;
      if (Audio_GetSound(voice->soundId) != nullptr && Audio_VoiceIsPlaying(voice)) {
        const ALuint source = Audio_SourceOf(voice);
        alSource3f(source, AL_POSITION, emitter->x, emitter->y, emitter->z);
        alSource3f(source, AL_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
        if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error updating emitter\n");
      } else {
        // Voice and emitter point at each other, so both links are cut together. The slot is set
        // to null in place, which leaves the list unshifted while the loop walks it.
        voice->inUse = 0;
        voice->stopCountdown = 0;
        voice->oggStopped = 0;
        voice->pEmitter = nullptr;
        emitter->ppVoices[v] = nullptr;
      }
    }
  }
  Audio_DeliverRecordings();
  Audio_TickQueues();
  Audio_CheckError("Audio_Tick End");
}

// --- Shut-down --------------------------------------------------------------------------------------

void Audio_End() {
  // Whatever reads the sounds ends first: the voices, the Ogg player, the group workers. The
  // sources go before Audio_FreeAll deletes the sounds, because OpenAL will not delete a buffer
  // still attached to a source.
  if (!g_Audio.on) return;
  Audio_StopAll(true);
  g_OggAudio.Destroy();
  AudioGroup_Free();
  Audio_FreeRecordings();
  Audio_ClearEmitterVoices();
  DeleteSources();
  Audio_FreeAll();
  g_Audio.on = false;
}

void Audio_FreeAll() {
  // No decoding thread may outlive the sounds it reads.
  g_OggAudio.Destroy();
  // A group's destructor writes to the sounds in its list, so the groups go before the assets.
  AudioGroup_Free();
  Audio_FreeRecordings();
  FreeSoundList(g_Audio.assets);
  // Deleting the voices first makes the play queues forget theirs, so this must come while the
  // queues still exist.
  DeleteVoices();
  FreeNames();
  FreeSoundList(g_Audio.bufferSounds);
  FreeSoundList(g_Audio.queues);
  FreeSoundList(g_Audio.streams);
  g_Audio.emitters.Free();
  delete g_Audio.pListener;
  g_Audio.pListener = nullptr;
  g_Audio.listenerMask = 1;
  g_Audio.channelCount = kAudioDefaultChannels;
  g_Audio.voiceLimit = 0;
  // Handles start over from the first one, so a handle kept from before may later name a different
  // voice.
  g_Audio.nextVoiceHandle = kAudioFirstHandle;
}
