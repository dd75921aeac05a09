// The audio endpoint: where the mix of the one OpenAL device goes. It stands
// in for the phone's default render endpoint and its audio client: the output
// back end (Files/Sound/OpenAL_Phone) reads its mix format and buffer size,
// waits until it wants data, asks how many frames are still queued, gets a
// region of free frames, has the mixer render into it and releases it.
//
// Three endpoints, chosen by the host before start-up (AudioOut_Select):
// - SDL: SDL2 audio in queue mode (the window host). Paced by the sound card:
//   the endpoint wants data whenever fewer than its buffer's frames are queued.
//   Suspendable: SDL's own audio thread wakes once a period even while its
//   device is paused, so a suspended endpoint closes the device and Resume
//   opens it again in the format first obtained.
// - WAV file: a 16-bit stereo 44100 Hz PCM file (`--audio-out F.wav`). It is
//   pulled in step with the game's frames, not by the wall clock: every game
//   frame the back end posts one frame's worth of samples (rate / room speed,
//   with the remainder carried to the next frame) and waits until they have
//   been mixed and written, so the file holds exactly the audio of the frames
//   played, the same on every run. Without an audio thread the game thread
//   mixes those samples itself.
// - none: nothing is opened; the back end falls back to its "null" output and
//   the game runs silent. The null output still mixes one frame's worth of
//   samples every game frame and drops them, so sounds end in game time.
#pragma once

#include <cstdint>

// The endpoint's mix format, after the platform's wave format record.
struct AudioEndpointFormat {
  uint16_t formatTag;      // 1 integer PCM, 3 IEEE float, 0xFFFE extensible
  uint16_t channels;
  uint32_t sampleRate;
  uint16_t bitsPerSample;
  bool subFormatFloat;     // extensible only: the sub-format is IEEE float
};
constexpr uint16_t kAudioFormatPCM = 1;
constexpr uint16_t kAudioFormatFloat = 3;
constexpr uint16_t kAudioFormatExtensible = 0xFFFE;

// Bytes of one sample frame of the format (channels x bytes per sample).
uint32_t AudioEndpointFormat_FrameBytes(const AudioEndpointFormat& format);

class AudioEndpoint {
 public:
  virtual ~AudioEndpoint() = default;

  virtual const AudioEndpointFormat& MixFormat() const = 0;
  // The endpoint buffer's size in frames; GetBuffer never hands out more.
  virtual uint32_t BufferFrames() const = 0;
  virtual int Start() = 0;  // 1 on success
  virtual void Stop() = 0;
  // Waits at most ms milliseconds until the endpoint wants data: 1 when it
  // does, 0 when the time ran out.
  virtual int WaitForBuffer(uint32_t ms) = 0;
  // Frames queued and not yet played. 1 on success.
  virtual int GetCurrentPadding(uint32_t* frames) = 0;
  // A writable region of `frames` frames of the mix format; null when more
  // frames are asked than are free. The region stays valid until released.
  virtual uint8_t* GetBuffer(uint32_t frames) = 0;
  // Hands the region's first `frames` frames over (silent: as zeros). 1 on
  // success.
  virtual int ReleaseBuffer(uint32_t frames, bool silent) = 0;

  // Frame stepping (the WAV endpoint): the game thread posts the frames of one
  // game frame and waits until the mixer has taken them.
  virtual bool FrameStepped() const { return false; }
  virtual void PostFrames(uint32_t) {}
  // 1 once every posted frame was released, 0 when ms passed first.
  virtual int WaitDrained(uint32_t) { return 1; }

  // An endpoint whose device keeps a thread of its own waking while nothing
  // plays (the sound card's) can be suspended while the mix is silent: its
  // device is let go, with whatever was queued. Resume takes it back (1 on
  // success, 0 when it cannot be had); the mixer then fills the buffer
  // again. Both come from the audio thread only; others ignore them.
  virtual bool Suspendable() const { return false; }
  virtual void Suspend() {}
  virtual int Resume() { return 1; }
};

enum class AudioOutKind { None, SDL, WavFile };

// The host's choice, made before the game starts; the WAV path is copied.
void AudioOut_Select(AudioOutKind kind, const char* wavPath);
AudioOutKind AudioOut_Selected();
// Makes the selected endpoint; null for none, or when it cannot be opened
// (no sound card, a file that cannot be written). The caller owns it.
AudioEndpoint* AudioOut_CreateEndpoint();

// The WAV endpoint on its own (tests): a file at a host path.
AudioEndpoint* AudioOut_CreateWavEndpoint(const char* path);

// Where the endpoints' messages go (null drops them): a WAV file that cannot
// be opened, and the first write to it that fails (full disk, read-only
// folder), after which the file is removed rather than left with lengths
// that do not match its data, and nothing more is written.
using AudioOutMessageSink = void (*)(const char* text);
void AudioOut_SetMessageSink(AudioOutMessageSink sink);
// Whether a WAV file could not be opened or a write to it failed in this run
// (the host's exit code says so).
bool AudioOut_WavFailed();
