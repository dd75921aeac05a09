// The output side of the mixer's one device. OpenAL Soft mixes everything in
// software into a loopback device; this back end opens that device in the
// format of the audio endpoint (port/audio) and feeds the endpoint from the
// host's audio thread (OpenAL_PhoneMixStep, run by AudioInterface::RunMixer).
//
// Two outputs stand in the list, tried in this order: "wp8", the endpoint the
// host selected, and "null", which accepts the device and discards everything,
// so a game whose endpoint cannot be opened runs silent.
#pragma once

#include <atomic>
#include <cstdint>

#include "port/audio/Audio.h"

// The device names of the two outputs.
constexpr const char* kPhoneDeviceName = "Windows Phone 8 Default";
constexpr const char* kNullDeviceName = "Null Output";

// One for the process. The endpoint objects pass between the game thread and
// the audio thread only through running and closing.
struct PhoneOutputState {
  AudioEndpoint* pAudioClient = nullptr;  // owned; none while closed
  uint32_t bufferFrames = 0;
  std::atomic<int32_t> running{0};
  std::atomic<int32_t> closing{0};
};

// The mixer format (an AL format constant) for an endpoint's mix format.
int32_t OpenAL_PhoneFormat(const AudioEndpointFormat& format);

// The "wp8" output: open with a device name (null means the default name),
// reset (start), stop and close. Open gives 1 on success.
int OpenAL_PhoneOpenPlayback(const char* name);
void OpenAL_PhoneResetPlayback();
void OpenAL_PhoneStopPlayback();
void OpenAL_PhoneClosePlayback();
// The "null" output: accepts the default name and its own.
int OpenAL_NullOpenPlayback(const char* name);

// Opens the one device with the default name on the first output that accepts
// it, gives it a context and makes that current. 1 on success. An endpoint
// handed in is used in place of the selected one (tests); the device takes it.
int OpenAL_OpenDevice(AudioEndpoint* endpoint = nullptr);
// Closes the context and the device; the audio thread releases the endpoint
// (or this call does, when no audio thread runs).
void OpenAL_CloseDevice();
// 1 while the device is open.
int OpenAL_DeviceOpen();
// The name of the output that took the device ("" while closed).
const char* OpenAL_DeviceOutputName();

// Frame stepping: once per game frame, with the frame's speed. For an
// endpoint pulled in step with the frames, posts one frame's worth of samples
// and waits until they are mixed (by the audio thread when it runs, else here).
// The null output mixes one frame's worth here and drops it, and so does a
// suspended endpoint (one whose mix was silent a while) until that frame's
// samples are not silent: then they are kept for the endpoint, and the audio
// thread resumes it and plays them first.
void OpenAL_PhoneFrameStep(int32_t speed);

// 1 while an audio thread is inside the mixing loop (from its first step until
// a step returned 1). Closing the device ends the loop of an attached thread.
int OpenAL_PhoneMixerAttached();
// Ends the host's audio loop even when no device was ever opened (the host's
// exit): the next mixer step returns 1.
void OpenAL_PhoneRequestStop();
