/*
 * Keeps the emitters, which give the voices attached to them a shared position, gain, pitch and
 * falloff, and the single listener. Emitters live in slots of g_Audio.emitters and are named by
 * slot index; freeing one stops its voices and marks the slot inactive for reuse. Each emitter has
 * an array of borrowed voice pointers in which empty entries are allowed, while each attached
 * voice points back through pEmitter. Pitch and falloff changes go to the attached sources at
 * once, whereas emitter position, velocity and gain are only stored. Listener position, velocity
 * and orientation are likewise stored until AudioListener_Apply sends them to AL.
 */
#include "Files/Sound/Audio_Emitter.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "Files/Base/Console.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Support/DS/DS_Map.h"
#include "Memory/MemoryManager.h"


namespace {

constexpr int32_t kEmitterGrowStep = 8;

// Null when audio is off or the slot holds no record. The active flag is not tested, so a freed
// emitter's record is still returned.
CAudioEmitter* Valid(int32_t index) {
  if (Audio_IsOff()) return nullptr;
  return Audio_GetEmitter(index);
}

}  // namespace

// Takes the global mask as it is at construction; a later Audio_SetListenerMask does not reach
// existing emitters.
CAudioEmitter::CAudioEmitter() : listenerMask(g_Audio.listenerMask) {}

CAudioEmitter::~CAudioEmitter() { ClearVoices(); }

// Frees only the array of pointers, not the voices in it. Pointer and count are reset together, so
// the loops over the list find nothing and Audio_EmitterAddVoice can start again from an empty
// array.
void CAudioEmitter::ClearVoices() {
  MemoryManager::Free(ppVoices);
  ppVoices = nullptr;
  voiceCount = 0;
}

CAudioEmitter* Audio_GetEmitter(int32_t index) { return g_Audio.emitters.Get(index); }

// Hands out the lowest slot that is empty or inactive, and grows the table only when there is
// none. An inactive record is reused without being constructed again, so it keeps the settings it
// had.
int32_t Audio_CreateEmitter() {
  if (Audio_IsOff()) return -1;
  for (int32_t i = 0; i < g_Audio.emitters.m_Length; i++) {
    CAudioEmitter* emitter = g_Audio.emitters.Get(i);
    if (emitter == nullptr) {
      emitter = new CAudioEmitter();
      g_Audio.emitters.Set(i, emitter);
    }
    if (!emitter->active) {
      emitter->active = 1;
      return i;
    }
  }
  const int32_t index = g_Audio.emitters.m_Length;
  // Growing by 8 leaves spare slots for later calls: a full table of 16 becomes 24, this emitter
  // takes index 16, and 17 to 23 stay empty.
  g_Audio.emitters.SetLength(index + kEmitterGrowStep);
  CAudioEmitter* const emitter = new CAudioEmitter();
  emitter->active = 1;
  g_Audio.emitters.Set(index, emitter);
  return index;
}

void Audio_EmitterFree(int32_t index) {
  CAudioEmitter* const emitter = Valid(index);
  if (emitter == nullptr) return;
  // Entries may be null, or point to voices no longer in use, because detaching leaves gaps. The
  // tests keep the stop to voices that hold a source and are not already stopping.
  for (int32_t v = 0; v < emitter->voiceCount; v++) {
    const CAudioVoice* const voice = emitter->ppVoices[v];
    if (voice != nullptr && voice->inUse && voice->stopCountdown == 0 && voice->sourceIndex >= 0)
      Audio_StopSound(voice->handle);
  }
  // The record stays in its slot, where Audio_CreateEmitter finds it by this flag.
  emitter->active = 0;
}

int32_t Audio_EmitterExists(int32_t index) {
  if (Audio_NoAudio()) return 0;
  const CAudioEmitter* const emitter = Audio_GetEmitter(index);
  return emitter != nullptr && emitter->active ? 1 : 0;
}

void Audio_EmitterSetPosition(int32_t index, float x, float y, float z) {
  if (CAudioEmitter* const emitter = Valid(index)) {
    emitter->x = x;
    emitter->y = y;
    emitter->z = z;
  }
}

void Audio_EmitterSetVelocity(int32_t index, float x, float y, float z) {
  if (CAudioEmitter* const emitter = Valid(index)) {
    emitter->vx = x;
    emitter->vy = y;
    emitter->vz = z;
  }
}

// Fills three floats in out, which must have room for them; without an emitter they are zeros, so
// the caller never reads unset values.
void Audio_EmitterGetPosition(int32_t index, float* out) {
  const CAudioEmitter* const emitter = Valid(index);
  out[0] = emitter != nullptr ? emitter->x : 0.0f;
  out[1] = emitter != nullptr ? emitter->y : 0.0f;
  out[2] = emitter != nullptr ? emitter->z : 0.0f;
}

void Audio_EmitterGetVelocity(int32_t index, float* out) {
  const CAudioEmitter* const emitter = Valid(index);
  out[0] = emitter != nullptr ? emitter->vx : 0.0f;
  out[1] = emitter != nullptr ? emitter->vy : 0.0f;
  out[2] = emitter != nullptr ? emitter->vz : 0.0f;
}

void Audio_EmitterSetGain(int32_t index, float gain) {
  CAudioEmitter* const emitter = Valid(index);
  // Negative values and NaN fail the comparison and leave the old gain. Attached sources are not
  // touched here: the gain reaches them when Audio_ApplyVoiceGain next runs for their voice.
  if (emitter != nullptr && gain >= 0.0f) emitter->gain = gain;
}

float Audio_EmitterGetGain(int32_t index) {
  const CAudioEmitter* const emitter = Valid(index);
  return emitter != nullptr ? emitter->gain : 0.0f;
}

void Audio_EmitterSetPitch(int32_t index, float pitch) {
  CAudioEmitter* const emitter = Valid(index);
  // The negated test turns away NaN as well as negative values.
  if (emitter == nullptr || !(pitch >= 0.0f)) return;
  emitter->pitch = pitch;
  for (int32_t v = 0; v < emitter->voiceCount; v++) {
    const CAudioVoice* const voice = emitter->ppVoices[v];
    if (voice == nullptr || !voice->inUse || voice->stopCountdown != 0 || voice->sourceIndex < 0) continue;
    const CAudioSound* const sound = Audio_GetSound(voice->soundId);
    // The source takes the product of both pitches, as in Audio_SetPitch: an emitter at 2.0 and a
    // sound at 0.5 play at 1.0.
    if (sound != nullptr) alSourcef(Audio_SourceOf(voice), AL_PITCH, emitter->pitch * sound->pitch);
  }
}

float Audio_EmitterGetPitch(int32_t index) {
  const CAudioEmitter* const emitter = Valid(index);
  return emitter != nullptr ? emitter->pitch : 1.0f;
}

void Audio_EmitterSetFalloff(int32_t index, float ref, float max, float factor) {
  CAudioEmitter* const emitter = Valid(index);
  if (emitter == nullptr) return;
  emitter->falloffRef = ref;
  emitter->falloffMax = max;
  emitter->falloffFactor = factor;
  for (int32_t v = 0; v < emitter->voiceCount; v++) {
    const CAudioVoice* const voice = emitter->ppVoices[v];
    // The check accepts null, so gaps in the list need no test of their own. It also passes paused
    // voices, which therefore resume with the new falloff.
    if (!Audio_VoiceIsPlaying(voice)) continue;
    const ALuint source = Audio_SourceOf(voice);
    alSourcef(source, AL_MAX_DISTANCE, max);
    alSourcef(source, AL_REFERENCE_DISTANCE, ref);
    alSourcef(source, AL_ROLLOFF_FACTOR, factor);
    if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error updating emitter\n");
  }
}

void Audio_EmitterSetListenerMask(int32_t index, int32_t mask) {
  if (CAudioEmitter* const emitter = Valid(index)) emitter->listenerMask = mask;
}

int32_t Audio_EmitterGetListenerMask(int32_t index) {
  const CAudioEmitter* const emitter = Valid(index);
  return emitter != nullptr ? emitter->listenerMask : 1;
}

// Links both ways: the voice gets the emitter and its listener mask, and the emitter lists the
// voice. The first entry that is null or whose voice is out of use is taken over, so the array
// grows only when all entries are in use.
void Audio_EmitterAddVoice(CAudioEmitter* emitter, CAudioVoice* voice) {
  if (emitter == nullptr || voice == nullptr) return;
  voice->pEmitter = emitter;
  voice->listenerMask = emitter->listenerMask;
  for (int32_t v = 0; v < emitter->voiceCount; v++) {
    if (emitter->ppVoices[v] == nullptr || !emitter->ppVoices[v]->inUse) {
      emitter->ppVoices[v] = voice;
      return;
    }
  }
  const int32_t count = emitter->voiceCount + 1;
  MemoryManager::Resize(&emitter->ppVoices, static_cast<uint32_t>(count * sizeof(CAudioVoice*)), __FILE__, __LINE__);
  // The old count is the index of the new last entry: with three entries the array is resized to
  // four and index 3 is filled. The count follows once the entry is set.
  emitter->ppVoices[emitter->voiceCount] = voice;
  emitter->voiceCount = count;
}

void Audio_EmitterRemoveVoice(CAudioEmitter* emitter, CAudioVoice* voice) {
  if (emitter == nullptr || voice == nullptr) return;
  for (int32_t v = 0; v < emitter->voiceCount; v++) {
    if (emitter->ppVoices[v] == voice) {
      // The entry is emptied rather than closed up, so the other voices keep their index and a
      // loop over the list skips nothing.
      emitter->ppVoices[v] = nullptr;
      voice->pEmitter = nullptr;
    }
  }
}

// Drops the voice lists but keeps the emitters and their settings, so their indices stay valid.
void Audio_ClearEmitterVoices() {
  for (int32_t e = 0; e < g_Audio.emitters.m_Length; e++) {
    if (CAudioEmitter* const emitter = g_Audio.emitters.Get(e)) emitter->ClearVoices();
  }
}

// --- The listener --------------------------------------------------------------------------------------

namespace {

// Only index 0 names a listener; for others the setters built on this do nothing.
CAudioListener* Listener(int32_t index) { return index == 0 ? g_Audio.pListener : nullptr; }

}  // namespace

void AudioListener_SetPosition(int32_t index, float x, float y, float z) {
  if (CAudioListener* const l = Listener(index)) {
    l->x = x;
    l->y = y;
    l->z = z;
  }
}

void AudioListener_SetVelocity(int32_t index, float x, float y, float z) {
  if (CAudioListener* const l = Listener(index)) {
    l->vx = x;
    l->vy = y;
    l->vz = z;
  }
}

void AudioListener_SetOrientation(int32_t index, float lx, float ly, float lz, float ux, float uy, float uz) {
  if (CAudioListener* const l = Listener(index)) {
    l->lookX = lx;
    l->lookY = ly;
    l->lookZ = lz;
    l->upX = ux;
    l->upY = uy;
    l->upZ = uz;
  }
}

int32_t AudioListener_GetData(int32_t index) {
  const CAudioListener* const l = Listener(index);
  if (l == nullptr) return -1;
  // Each entry is a key, a number and a string, with a null string for numeric values. The leading
  // count must match the entries that follow, as a variadic call cannot check it.
  return DS_Map_CreateFromPairs(12, "x", double(l->x), nullptr, "y", double(l->y), nullptr, "z", double(l->z), nullptr,
                                "vx", double(l->vx), nullptr, "vy", double(l->vy), nullptr, "vz", double(l->vz),
                                nullptr, "lookat_x", double(l->lookX), nullptr, "lookat_y", double(l->lookY), nullptr,
                                "lookat_z", double(l->lookZ), nullptr, "up_x", double(l->upX), nullptr, "up_y",
                                double(l->upY), nullptr, "up_z", double(l->upZ), nullptr);
}

// Unlike position and orientation, the gain goes to AL at once and does not wait for
// AudioListener_Apply.
void AudioListener_SetGain(int32_t index, float gain) {
  if (Audio_IsOff() || index != 0 || g_Audio.pListener == nullptr) return;
  if (gain < 0.0f) gain = 0.0f;
  g_Audio.pListener->gain = gain;
  alListenerf(AL_GAIN, gain);
}

float AudioListener_GetGain(int32_t index) {
  const CAudioListener* const l = Listener(index);
  return l != nullptr ? l->gain : 0.0f;
}

int32_t AudioListener_GetInfo(int32_t index) {
  if (index != 0) return -1;
  return DS_Map_CreateFromPairs(3, "name", 0.0, "default", "mask", double(1 << index), nullptr, "index", double(index),
                                nullptr);
}

int32_t Audio_GetListenerMask() { return g_Audio.listenerMask; }

void Audio_SetListenerMask(int32_t mask) { g_Audio.listenerMask = mask; }

void AudioListener_Apply() {
  const CAudioListener* const l = g_Audio.pListener;
  // AL calls need a current context, so without one nothing is sent and the stored values remain
  // for a later call.
  if (l == nullptr || alcGetCurrentContext() == nullptr) return;
  alListener3f(AL_POSITION, l->x, l->y, l->z);
  // Reading the error also clears it, so checking after each call lets the message name the call
  // that failed.
  if (const ALenum error = alGetError(); error != AL_NO_ERROR)
    DebugConsole->Output("Error setting listener position %d\n", error);
  alListener3f(AL_VELOCITY, l->vx, l->vy, l->vz);
  if (const ALenum error = alGetError(); error != AL_NO_ERROR)
    DebugConsole->Output("Error setting listener velocity %d\n", error);
  // AL takes the orientation as one array of six, the look direction first and then the up vector.
  const ALfloat orientation[6] = {l->lookX, l->lookY, l->lookZ, l->upX, l->upY, l->upZ};
  alListenerfv(AL_ORIENTATION, orientation);
  if (const ALenum error = alGetError(); error != AL_NO_ERROR)
    DebugConsole->Output("Error setting listener orientation %d\n", error);
}

void Audio_SetFalloffModel(int32_t model) {
  if (Audio_NoAudio()) return;
  // The position in this table is the model number game code passes, so the order must not change:
  // 0 turns distance attenuation off and 6 is the clamped exponent model. A new entry also needs
  // the range test below widened.
  static const ALenum kModels[] = {AL_NONE,
                                   AL_INVERSE_DISTANCE,
                                   AL_INVERSE_DISTANCE_CLAMPED,
                                   AL_LINEAR_DISTANCE,
                                   AL_LINEAR_DISTANCE_CLAMPED,
                                   AL_EXPONENT_DISTANCE,
                                   AL_EXPONENT_DISTANCE_CLAMPED};
  if (model < 0 || model > 6) {
    DebugConsole->Output("Attempting to set audio falloff to unknown model\n");
    return;
  }
  alDistanceModel(kModels[model]);
}
