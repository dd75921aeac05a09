// Capture devices: what stands in for a phone's microphones behind OpenAL's
// capture interface. The host chooses before start-up (AudioCapture_Select):
// - none: no device is listed and none opens (microphones are opened only
//   when the host is asked to);
// - OpenAL: the machine's real capture devices (`--microphone`);
// - WAV file: one device fed from a 16-bit mono 16000 Hz WAV file
//   (`--record-from F.wav`), in step with the game's frames: every frame a
//   running device gains a frame's worth of the file's samples (16000 / room
//   speed, the remainder carried), so a run captures the same on every run.
// The calls mirror alcGetString (ALC_CAPTURE_DEVICE_SPECIFIER),
// alcCaptureOpenDevice, alcCaptureStart/Stop, ALC_CAPTURE_SAMPLES,
// alcCaptureSamples and alcCaptureCloseDevice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class AudioCaptureKind { None, OpenAL, WavFile };

// The host's choice; the WAV file's samples are read here (false, with the
// reason in *error, when the file cannot be read or is not 16-bit mono
// 16000 Hz PCM).
bool AudioCapture_Select(AudioCaptureKind kind, const char* wavPath, const char** error = nullptr);
AudioCaptureKind AudioCapture_Selected();
// Chooses the file device over samples already in memory (tests).
void AudioCapture_SelectSamples(const std::vector<int16_t>& samples);

// The device names: each NUL-terminated, the list ended by an empty name.
// Never null.
const char* AudioCapture_DeviceList();

struct AudioCaptureDevice;
// A device of the list at the rate and AL format, with a ring of
// bufferSamples samples; null when it cannot be opened.
AudioCaptureDevice* AudioCapture_Open(const char* name, uint32_t rate, int32_t alFormat, int32_t bufferSamples);
void AudioCapture_Start(AudioCaptureDevice* device);
void AudioCapture_Stop(AudioCaptureDevice* device);
void AudioCapture_Close(AudioCaptureDevice* device);
// Samples captured and not yet read.
int32_t AudioCapture_Samples(AudioCaptureDevice* device);
// Moves `samples` captured samples (16-bit mono) into out.
void AudioCapture_Read(AudioCaptureDevice* device, void* out, int32_t samples);
// Once per game frame at the room speed: the file device gains its frame of
// samples; a real device captures on its own.
void AudioCapture_FrameStep(AudioCaptureDevice* device, int32_t speed);

// Reads a WAV file image of 16-bit mono 16000 Hz PCM samples. False, with the
// reason, for anything else; every chunk is read inside the image.
bool AudioCapture_ParseWav(const uint8_t* data, size_t size, std::vector<int16_t>* samples, const char** error);
