// Controls and queries over sounds and voices: gain (at once or faded),
// pitch, track position, length, and the state queries. Ids of 400000 and
// above are voice handles, smaller ids sound ids.
#include <AL/al.h>

#include <cmath>

#include "Files/Base/Console.h"
#include "Files/Base/RunState.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"

namespace {

// Gives the neutral factor 1 when the voice has no emitter, so the product in Audio_ApplyVoiceGain
// stays as it is.
float EmitterGain(const CAudioVoice* voice) { return voice->pEmitter != nullptr ? voice->pEmitter->gain : 1.0f; }

// 1 when the voice of a handle, or any voice of a sound id, passes test.
int32_t AnyVoiceOf(int32_t id, bool (*test)(const CAudioVoice*)) {
  // The lookup result goes to test unchecked, so a test must accept null; both tests passed in
  // this file do.
  if (id >= kAudioHandleBase) return test(Audio_FindVoice(id)) ? 1 : 0;
  for (int32_t i = 0; i < Audio_VoiceCount(); i++) {
    const CAudioVoice* const voice = Audio_Voice(i);
    if (voice != nullptr && voice->soundId == id && test(voice)) return 1;
  }
  return 0;
}

}  // namespace

// Turns a fade time into whole frames, never fewer than 1, so callers can divide by the result. At
// 60 frames a second a frame counts as 1000 / 60 = 16 ms, and a fade of 500 ms takes 500 / 16 = 31
// frames. A negative time, or one shorter than a frame, gives 1.
int32_t Audio_FadeFrames(int32_t ms) {
  const int32_t fps = g_RunState.pRoom != nullptr ? RunState_PacedRoomSpeed() : 30;
  int32_t msPerFrame = fps > 0 ? 1000 / fps : 1000;
  // Speeds above 1000 make the integer division give 0, which would then be the divisor below.
  if (msPerFrame < 1) msPerFrame = 1;
  const int32_t frames = ms / msPerFrame;
  return frames < 1 ? 1 : frames;
}

// A missing sound gives 1 here but 0 in Audio_GetGain, because this result is used as a factor.
float Audio_SoundGain(int32_t id) {
  if (Audio_NoAudio()) return 1.0f;
  const CAudioSound* const sound = Audio_GetSound(id);
  return sound != nullptr ? sound->gain : 1.0f;
}

// Sends the product of sound, voice and emitter gain to the source: 0.5 * 0.8 * 1.0 sets 0.4. It
// must run again whenever one of the three changes, as AL holds only the product.
void Audio_ApplyVoiceGain(CAudioVoice* voice) {
  if (voice == nullptr || !voice->inUse || voice->stopCountdown != 0 || voice->sourceIndex < 0) return;
  alSourcef(Audio_SourceOf(voice), AL_GAIN, Audio_SoundGain(voice->soundId) * voice->gain * EmitterGain(voice));
}

void Audio_ApplySoundGain(int32_t id) {
  for (int32_t i = 0; i < Audio_VoiceCount(); i++) {
    CAudioVoice* const voice = Audio_Voice(i);
    if (voice != nullptr && voice->soundId == id) Audio_ApplyVoiceGain(voice);
  }
}

void Audio_SetVoiceGain(CAudioVoice* voice, int32_t ms, float gain) {
  if (voice == nullptr) return;
  // A fade only stores the step and the frame count; the voice's gain and its source stay as they
  // are in this call. Going from 1.0 to 0.0 in 31 frames stores a step of about -0.032.
  if (ms != 0) {
    const int32_t frames = Audio_FadeFrames(ms);
    voice->gainStep = (gain - voice->gain) / static_cast<float>(frames);
    voice->fadeFramesLeft = frames;
    return;
  }
  voice->gain = gain;
  // Ends a fade still under way, whose remaining steps would otherwise count as pending after the
  // new gain is set.
  voice->fadeFramesLeft = 0;
  Audio_ApplyVoiceGain(voice);
}

void Audio_SetGain(int32_t id, float gain, int32_t ms) {
  if (Audio_IsOff()) return;
  if (id >= kAudioHandleBase) {
    Audio_SetVoiceGain(Audio_FindVoice(id), ms, gain);
    return;
  }
  CAudioSound* const sound = Audio_GetSound(id);
  if (sound == nullptr) return;
  if (ms != 0) {
    const int32_t frames = Audio_FadeFrames(ms);
    sound->gainStep = (gain - sound->gain) / static_cast<float>(frames);
    sound->fadeFramesLeft = frames;
  } else if (gain != sound->gain || sound->fadeFramesLeft > 0) {
    // Also reached when the gain already equals the target but a fade is running, since that fade
    // has to be cancelled. With neither a change nor a fade, the walk over all voices is skipped.
    sound->gain = gain;
    sound->fadeFramesLeft = 0;
    Audio_ApplySoundGain(id);
  }
}

float Audio_GetGain(int32_t id) {
  if (Audio_IsOff()) return 0.0f;
  if (id >= kAudioHandleBase) {
    const CAudioVoice* const voice = Audio_FindVoice(id);
    return voice != nullptr ? voice->gain : 0.0f;
  }
  const CAudioSound* const sound = Audio_GetSound(id);
  return sound != nullptr ? sound->gain : 0.0f;
}

void Audio_SetPitch(int32_t id, float pitch) {
  if (Audio_IsOff()) return;
  // Written as a negated comparison so that NaN, which fails every ordered comparison, also ends
  // up at the lower limit.
  if (!(pitch >= 0.0039f)) pitch = 0.0039f;
  if (pitch > 256.0f) pitch = 256.0f;
  if (id >= kAudioHandleBase) {
    CAudioVoice* const voice = Audio_FindVoice(id);
    if (voice == nullptr) return;
    // A handle's pitch goes to the source as given, without the emitter's factor that the sound
    // branch below multiplies in.
    voice->pitch = pitch;
    if (voice->sourceIndex >= 0) alSourcef(Audio_SourceOf(voice), AL_PITCH, pitch);
    return;
  }
  if (CAudioSound* const sound = Audio_GetSound(id)) sound->pitch = pitch;
  // Voices already playing the sound get the new pitch at once. Their own pitch field is not
  // written, so Audio_GetPitch on a handle does not report this change.
  for (int32_t i = 0; i < Audio_VoiceCount(); i++) {
    const CAudioVoice* const voice = Audio_Voice(i);
    if (voice == nullptr || voice->soundId != id || !voice->inUse || voice->stopCountdown != 0) continue;
    const float emitterPitch = voice->pEmitter != nullptr ? voice->pEmitter->pitch : 1.0f;
    alSourcef(Audio_SourceOf(voice), AL_PITCH, pitch * emitterPitch);
  }
}

float Audio_GetPitch(int32_t id) {
  if (Audio_IsOff()) return 1.0f;
  if (id >= kAudioHandleBase) {
    const CAudioVoice* const voice = Audio_FindVoice(id);
    return voice != nullptr ? voice->pitch : 1.0f;
  }
  const CAudioSound* const sound = Audio_GetSound(id);
  return sound != nullptr ? sound->pitch : 1.0f;
}

// Returns the length in seconds, worked out on first use and then kept in the sound. A negative
// stored length means it is not known yet, and -1 is also the answer for a missing sound or a
// failed query.
float Audio_SoundLength(int32_t id) {
  if (Audio_IsOff()) return -1.0f;
  if (id >= kAudioHandleBase) {
    const CAudioVoice* const voice = Audio_FindVoice(id);
    if (voice == nullptr) return -1.0f;
    id = voice->soundId;
  }
  CAudioSound* const sound = Audio_GetSound(id);
  if (sound == nullptr) return -1.0f;
  if (sound->length >= 0.0f) return sound->length;
  if (sound->OggPlayed()) {
    g_OggAudio.Prepare(sound);
    return sound->length;
  }
  // With -1 there is no AL buffer to ask, so the negative length is returned as it stands.
  if (sound->alBuffer == -1) return sound->length;
  ALint size = 0, bits = 0, channels = 0, frequency = 0;
  const ALuint buffer = static_cast<ALuint>(sound->alBuffer);
  alGetBufferi(buffer, AL_SIZE, &size);
  alGetBufferi(buffer, AL_BITS, &bits);
  alGetBufferi(buffer, AL_CHANNELS, &channels);
  alGetBufferi(buffer, AL_FREQUENCY, &frequency);
  if (alGetError() != AL_NO_ERROR) return -1.0f;
  // A buffer that reports a zero field has no length to give.
  if (channels <= 0 || bits < 8 || frequency <= 0) return -1.0f;
  // Bytes become samples per channel, then seconds: 176400 bytes of 16-bit stereo at 44100 Hz give
  // 88200, then 44100, then 1.0. The failure returns above store nothing, so a later call asks AL
  // again.
  sound->length = static_cast<float>((size / channels) / (bits / 8)) / static_cast<float>(frequency);
  return sound->length;
}

// For a plain sound id this is the stored start position, not where some voice has got to. Handles
// and queue ids are resolved to a voice and report its playback position.
float Audio_GetTrackPos(int32_t id) {
  if (Audio_IsOff()) return 0.0f;
  const CAudioVoice* voice = nullptr;
  if (id < kAudioHandleBase && !Audio_IsQueueId(id)) {
    const CAudioSound* const sound = id >= 0 ? Audio_GetSound(id) : nullptr;
    return sound != nullptr ? sound->startPosition : 0.0f;
  }
  voice = Audio_IsQueueId(id) ? Audio_FindQueueVoice(id) : Audio_FindVoice(id);
  if (voice == nullptr) return 0.0f;
  CAudioSound* const sound = Audio_GetSound(voice->soundId);
  if (sound == nullptr) return 0.0f;
  if (!voice->oggPlayed) {
    ALfloat seconds = 0.0f;
    alGetSourcef(Audio_SourceOf(voice), AL_SEC_OFFSET, &seconds);
    return seconds;
  }
  if (voice->oggStopped) return 0.0f;
  // The rate divides the sample count below, so the sound is prepared first if its rate is not
  // known yet.
  if (sound->sampleRate < 1) g_OggAudio.Prepare(sound);
  ALint sampleOffset = 0;
  alGetSourcei(Audio_SourceOf(voice), AL_SAMPLE_OFFSET, &sampleOffset);
  Audio_CheckError("Audio_GetTrackPos");
  const SOggChannel* const channel = g_OggAudio.FindChannel(voice->sourceIndex, -1);
  if (channel == nullptr || sound->sampleRate < 1) return 0.0f;
  const int32_t channels = sound->channels > 0 ? sound->channels : 1;
  // One frame takes two bytes per channel, so a stereo half buffer holds a quarter as many frames
  // as bytes.
  const float framesPerBuffer = static_cast<float>(kOggHalfBuffer / (channels * 2));
  // The source's offset covers only what is still in its queue, so the buffers already consumed
  // are added back, then the second at which the channel started. With 8820 frames per buffer,
  // offset 4410, two buffers consumed, 44100 Hz and a start at 10 s, this gives 22050 / 44100 + 10
  // = 10.5.
  float position = (static_cast<float>(sampleOffset) + framesPerBuffer * OggChannel_BuffersConsumed(channel)) /
                       static_cast<float>(sound->sampleRate) +
                   OggChannel_StartSeconds(channel);
  // Past the end, a looping voice wraps and another stays at the end: 12.5 in a 5 second sound
  // gives 2.5 or 5. The length test keeps fmod from dividing by zero.
  if (position > sound->length) position = voice->loop && sound->length > 0.0f ? std::fmod(position, sound->length) : sound->length;
  return position;
}

void Audio_SetTrackPos(int32_t id, float seconds) {
  if (Audio_IsOff()) return;
  if (seconds < 0.0f) seconds = 0.0f;
  if (Audio_IsQueueId(id)) {
    DebugConsole->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
    return;
  }
  if (id < kAudioHandleBase) {
    CAudioSound* const sound = Audio_GetSound(id);
    // Only the stored start position changes; voices already playing are not moved. A position at
    // or past the end is ignored, and so is any position while the length is unknown, because -1
    // is below every clamped value.
    if (sound != nullptr && seconds < Audio_SoundLength(id)) sound->startPosition = seconds;
    return;
  }
  CAudioVoice* const voice = Audio_FindVoice(id);
  if (voice == nullptr) return;
  const CAudioSound* const sound = Audio_GetSound(voice->soundId);
  if (sound != nullptr && sound->OggPlayed()) {
    // The Ogg player tracks its own position per source, so the seek goes through it and not
    // through the AL offset.
    g_OggAudio.SetTrackPosition(voice->sourceIndex, seconds);
  } else if (Audio_VoiceIsPlaying(voice)) {
    alSourcef(Audio_SourceOf(voice), AL_SEC_OFFSET, seconds);
    Audio_CheckError("Set track position failed");
  }
}

// Paused voices count as playing. An Ogg voice counts for as long as it is in use, whatever its
// source's state, so a source that is not playing at the moment does not make it look finished.
bool Audio_VoiceIsPlaying(const CAudioVoice* voice) {
  if (voice == nullptr || !voice->inUse) return false;
  const CAudioSound* const sound = Audio_GetSound(voice->soundId);
  if (sound != nullptr && sound->OggPlayed()) return true;
  const ALint state = Audio_SourceState(Audio_SourceOf(voice));
  return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_VoiceIsPaused(const CAudioVoice* voice) {
  return voice != nullptr && voice->inUse && Audio_SourceState(Audio_SourceOf(voice)) == AL_PAUSED;
}

int32_t Audio_IsPlaying(int32_t id) { return Audio_IsOff() ? 0 : AnyVoiceOf(id, Audio_VoiceIsPlaying); }

int32_t Audio_IsPaused(int32_t id) { return Audio_IsOff() ? 0 : AnyVoiceOf(id, Audio_VoiceIsPaused); }

int32_t Audio_Exists(int32_t id) {
  if (Audio_NoAudio()) return 0;
  // A handle exists only while its voice plays or is paused; a sound id below is looked up in the
  // asset table alone.
  if (id >= kAudioHandleBase) return Audio_VoiceIsPlaying(Audio_FindVoice(id)) ? 1 : 0;
  return id >= 0 && id < g_Audio.assets.m_Length && g_Audio.assets.Get(id) != nullptr ? 1 : 0;
}

int32_t Audio_GetType(int32_t id) {
  if (Audio_NoAudio()) return -1;
  const CAudioSound* const sound = Audio_GetSound(id);
  if (sound == nullptr) return -1;
  return sound->streamed ? 1 : 0;
}

const char* Audio_GetName(int32_t id) {
  if (!g_Audio.on) return "<undefined>";
  if (id >= kAudioHandleBase) {
    const CAudioVoice* const voice = Audio_FindVoice(id);
    // A handle without a voice becomes -1, which fails the range test below and yields the
    // undefined name.
    id = voice != nullptr ? voice->soundId : -1;
  }
  if (id >= 0 && id < g_Audio.assets.m_Length && id < g_Audio.nameCount && g_Audio.ppNames[id] != nullptr)
    return g_Audio.ppNames[id];
  return "<undefined>";
}

void Audio_SetListenerMaskOfVoice(int32_t handle, int32_t mask) {
  if (Audio_IsOff() || handle < kAudioHandleBase) return;
  if (CAudioVoice* const voice = Audio_FindVoice(handle)) voice->listenerMask = mask;
}

int32_t Audio_GetListenerMaskOfVoice(int32_t handle) {
  if (Audio_IsOff() || handle < kAudioHandleBase) return 1;
  const CAudioVoice* const voice = Audio_FindVoice(handle);
  return voice != nullptr ? voice->listenerMask : 1;
}
