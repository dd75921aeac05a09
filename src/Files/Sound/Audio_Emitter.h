// Positional sound: emitters (positions from which voices play, with their own
// gain, pitch and falloff), the one listener with the master gain, and the
// OpenAL distance model.
#pragma once

#include <cstdint>

#include "Memory/cARRAY_CLASS.h"

struct CAudioVoice;

struct CAudioEmitter {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float vx = 0.0f, vy = 0.0f, vz = 0.0f;
  uint8_t active = 0;
  float falloffRef = 100.0f;
  float falloffMax = 100000.0f;
  float falloffFactor = 1.0f;
  float gain = 1.0f;
  float pitch = 1.0f;
  int32_t listenerMask = 1;
  // Voices that play, or played, here; a slot is null or a voice.
  CAudioVoice** ppVoices = nullptr;  // memory-manager block
  int32_t voiceCount = 0;

  CAudioEmitter();
  ~CAudioEmitter();
  CAudioEmitter(const CAudioEmitter&) = delete;
  CAudioEmitter& operator=(const CAudioEmitter&) = delete;
  void ClearVoices();
};

struct CAudioListener {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float vx = 0.0f, vy = 0.0f, vz = 0.0f;
  float lookX = 0.0f, lookY = 0.0f, lookZ = 1.0f;
  float upX = 0.0f, upY = 1.0f, upZ = 0.0f;
  float gain = 1.0f;
};

// The emitter at index when the slot holds one (active or not), else null.
CAudioEmitter* Audio_GetEmitter(int32_t index);
int32_t Audio_CreateEmitter();
void Audio_EmitterFree(int32_t index);
int32_t Audio_EmitterExists(int32_t index);
void Audio_EmitterSetPosition(int32_t index, float x, float y, float z);
void Audio_EmitterSetVelocity(int32_t index, float x, float y, float z);
// The vector in out[3]; (0, 0, 0) when the index names no emitter.
void Audio_EmitterGetPosition(int32_t index, float* out);
void Audio_EmitterGetVelocity(int32_t index, float* out);
void Audio_EmitterSetGain(int32_t index, float gain);
float Audio_EmitterGetGain(int32_t index);
void Audio_EmitterSetPitch(int32_t index, float pitch);
float Audio_EmitterGetPitch(int32_t index);
void Audio_EmitterSetFalloff(int32_t index, float ref, float max, float factor);
void Audio_EmitterSetListenerMask(int32_t index, int32_t mask);
int32_t Audio_EmitterGetListenerMask(int32_t index);
void Audio_EmitterAddVoice(CAudioEmitter* emitter, CAudioVoice* voice);
void Audio_EmitterRemoveVoice(CAudioEmitter* emitter, CAudioVoice* voice);

void AudioListener_SetPosition(int32_t index, float x, float y, float z);
void AudioListener_SetVelocity(int32_t index, float x, float y, float z);
void AudioListener_SetOrientation(int32_t index, float lx, float ly, float lz, float ux, float uy, float uz);
int32_t AudioListener_GetData(int32_t index);
void AudioListener_SetGain(int32_t index, float gain);
float AudioListener_GetGain(int32_t index);
int32_t AudioListener_GetInfo(int32_t index);
int32_t Audio_GetListenerMask();
void Audio_SetListenerMask(int32_t mask);
void AudioListener_Apply();
void Audio_SetFalloffModel(int32_t model);
// Empties every emitter's voice list (shut-down, channel-count change).
void Audio_ClearEmitterVoices();
