#include "Files/Sound/OpenAL_Phone.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "Files/Sound/Sound_System.h"
#include "Files/Host/Scallenwick_State.h"
#include "port/os/OS.h"

static PhoneOutputState g_PhoneOutput;

namespace {

// Sources the context can hold: the audio system's pool (128 unless a game
// asks for more) and the older system's four per sound.
constexpr ALCint kMonoSources = 480;
constexpr ALCint kStereoSources = 32;
// The mixer step's wait for the endpoint, in slices so that a close is
// noticed soon. A slice is longer than an endpoint's wait for two device
// periods, so that such a wait is one sleep, not several.
constexpr uint32_t kBufferWaitMs = 2000;
constexpr uint32_t kWaitSliceMs = 50;
// How long an idle mixer step sleeps before it looks at the flags again:
// while the application is inactive, and while the output is stopped (a
// bound only: a stopped output's changes come with a notice).
constexpr int kIdleWaitMs = 10;
constexpr int kStoppedWaitMs = 1000;
// How long the mix of a suspendable endpoint stays silent before the
// endpoint is suspended, in seconds of mixed sound: about the time in which
// its device's wake-ups cost what opening it again does.
constexpr uint32_t kSilenceBeforeSuspendSeconds = 1;
// How long a close or an open waits for the audio thread to give up the
// endpoint.
constexpr int kReleaseWaitMs = 5000;

LPALCLOOPBACKOPENDEVICESOFT s_LoopbackOpenDevice = nullptr;
LPALCISRENDERFORMATSUPPORTEDSOFT s_IsRenderFormatSupported = nullptr;
LPALCRENDERSAMPLESSOFT s_RenderSamples = nullptr;

// Guards the device and every render into the endpoint; the audio thread and
// the game thread's frame step render only under it.
std::mutex s_MixLock;
ALCdevice* s_pDevice = nullptr;
ALCcontext* s_pContext = nullptr;
const char* s_pOutputName = "";
// The device format chosen by the output that opened.
uint32_t s_Frequency = 44100;
int32_t s_AlFormat = AL_FORMAT_STEREO16;
uint32_t s_FrameBytes = 4;
// The byte of a silent sample: unsigned bytes are silent at 0x80, every
// other sample type at 0.
uint8_t s_SilentByte = 0;
// Samples of a frame-stepped endpoint still owed from earlier frames.
uint32_t s_FrameRemainder = 0;
// An endpoint handed in by the caller of OpenAL_OpenDevice.
AudioEndpoint* s_pOfferedEndpoint = nullptr;

// A suspendable endpoint whose mix has been silent a while is suspended, and
// the game thread keeps the mixer's time as the null output does: every
// frame it mixes that frame's samples, and drops them while they are silent.
// Once they are not, it keeps them and asks the audio thread to resume the
// endpoint, which plays them first and mixes on from there. So a sound that
// plays inaudibly still ends in time, and none is cut. All under s_MixLock;
// the two flags are atomic so that the audio thread's sleep can look at them
// under the notice's lock.
std::atomic<bool> s_Idle{false};
std::atomic<bool> s_ResumeAsked{false};
bool s_ResumeFailed = false;  // the endpoint could not be had again: silent from then on
std::vector<uint8_t> s_Pending;
uint64_t s_SilentFrames = 0;  // frames mixed into the endpoint in a row that were silent

// The audio thread is inside its mixing loop (set on entry, cleared when the
// loop ends with 1).
std::atomic<bool> s_MixerAttached{false};
std::atomic<bool> s_StopRequested{false};
std::mutex s_StateLock;
std::condition_variable s_StateChanged;

void NotifyState() {
  std::lock_guard<std::mutex> lock(s_StateLock);
  s_StateChanged.notify_all();
}

// Loopback channel layout and sample type of an AL format; false for a format
// the mixer cannot render.
bool LoopbackFormat(int32_t alFormat, ALCint* channels, ALCint* type) {
  struct Entry {
    int32_t format;
    ALCint channels;
    ALCint type;
  };
  static const Entry kFormats[] = {
      {AL_FORMAT_MONO8, ALC_MONO_SOFT, ALC_UNSIGNED_BYTE_SOFT},
      {AL_FORMAT_MONO16, ALC_MONO_SOFT, ALC_SHORT_SOFT},
      {AL_FORMAT_STEREO8, ALC_STEREO_SOFT, ALC_UNSIGNED_BYTE_SOFT},
      {AL_FORMAT_STEREO16, ALC_STEREO_SOFT, ALC_SHORT_SOFT},
      {AL_FORMAT_MONO_FLOAT32, ALC_MONO_SOFT, ALC_FLOAT_SOFT},
      {AL_FORMAT_STEREO_FLOAT32, ALC_STEREO_SOFT, ALC_FLOAT_SOFT},
      {AL_FORMAT_QUAD8, ALC_QUAD_SOFT, ALC_UNSIGNED_BYTE_SOFT},
      {AL_FORMAT_QUAD16, ALC_QUAD_SOFT, ALC_SHORT_SOFT},
      {AL_FORMAT_QUAD32, ALC_QUAD_SOFT, ALC_FLOAT_SOFT},
      {AL_FORMAT_51CHN8, ALC_5POINT1_SOFT, ALC_UNSIGNED_BYTE_SOFT},
      {AL_FORMAT_51CHN16, ALC_5POINT1_SOFT, ALC_SHORT_SOFT},
      {AL_FORMAT_51CHN32, ALC_5POINT1_SOFT, ALC_FLOAT_SOFT},
      {AL_FORMAT_61CHN8, ALC_6POINT1_SOFT, ALC_UNSIGNED_BYTE_SOFT},
      {AL_FORMAT_61CHN16, ALC_6POINT1_SOFT, ALC_SHORT_SOFT},
      {AL_FORMAT_61CHN32, ALC_6POINT1_SOFT, ALC_FLOAT_SOFT},
      {AL_FORMAT_71CHN8, ALC_7POINT1_SOFT, ALC_UNSIGNED_BYTE_SOFT},
      {AL_FORMAT_71CHN16, ALC_7POINT1_SOFT, ALC_SHORT_SOFT},
      {AL_FORMAT_71CHN32, ALC_7POINT1_SOFT, ALC_FLOAT_SOFT},
  };
  for (const Entry& e : kFormats) {
    if (e.format == alFormat) {
      *channels = e.channels;
      *type = e.type;
      return true;
    }
  }
  return false;
}

uint32_t LoopbackFrameBytes(ALCint channels, ALCint type) {
  uint32_t count = 2;
  switch (channels) {
    case ALC_MONO_SOFT: count = 1; break;
    case ALC_STEREO_SOFT: count = 2; break;
    case ALC_QUAD_SOFT: count = 4; break;
    case ALC_5POINT1_SOFT: count = 6; break;
    case ALC_6POINT1_SOFT: count = 7; break;
    case ALC_7POINT1_SOFT: count = 8; break;
    default: break;
  }
  const uint32_t bytes = type == ALC_FLOAT_SOFT ? 4 : (type == ALC_SHORT_SOFT ? 2 : 1);
  return count * bytes;
}

bool LoadExtension() {
  if (s_RenderSamples != nullptr) return true;
  s_LoopbackOpenDevice =
      reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  s_IsRenderFormatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
      alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  s_RenderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  return s_LoopbackOpenDevice != nullptr && s_IsRenderFormatSupported != nullptr && s_RenderSamples != nullptr;
}

// Releases the endpoint (called with the mix lock held).
void ReleaseEndpoint() {
  delete g_PhoneOutput.pAudioClient;
  g_PhoneOutput.pAudioClient = nullptr;
  g_PhoneOutput.bufferFrames = 0;
}

// Whether `frames` frames of the mixer's format are silence.
bool IsSilent(const uint8_t* data, uint32_t frames) {
  const size_t bytes = static_cast<size_t>(frames) * s_FrameBytes;
  for (size_t i = 0; i < bytes; i++)
    if (data[i] != s_SilentByte) return false;
  return true;
}

// Hands `frames` frames of `data` to the endpoint, a buffer at a time.
// Called with the mix lock held. 0 when an endpoint call failed.
int QueueFrames(AudioEndpoint* endpoint, const uint8_t* data, uint32_t frames) {
  while (frames > 0) {
    const uint32_t count = frames < g_PhoneOutput.bufferFrames ? frames : g_PhoneOutput.bufferFrames;
    uint8_t* const region = endpoint->GetBuffer(count);
    if (region == nullptr) return 0;
    std::memcpy(region, data, static_cast<size_t>(count) * s_FrameBytes);
    if (!endpoint->ReleaseBuffer(count, false)) return 0;
    data += static_cast<size_t>(count) * s_FrameBytes;
    frames -= count;
  }
  return 1;
}

// One fill of the endpoint: the free part of its buffer is mixed and handed
// over. Called with the mix lock held. 0 when an endpoint call failed.
int MixOnce() {
  AudioEndpoint* const endpoint = g_PhoneOutput.pAudioClient;
  if (endpoint == nullptr || s_pDevice == nullptr) return 0;
  uint32_t queued = 0;
  if (!endpoint->GetCurrentPadding(&queued)) return 0;
  const uint32_t bufferFrames = g_PhoneOutput.bufferFrames;
  const uint32_t free = queued < bufferFrames ? bufferFrames - queued : 0;
  if (free == 0) return 1;
  uint8_t* const data = endpoint->GetBuffer(free);
  if (data == nullptr) return 0;
  // The open made the mixer's frame exactly the endpoint's, and the region
  // holds `free` endpoint frames: the render stays inside it.
  if (s_FrameBytes == AudioEndpointFormat_FrameBytes(endpoint->MixFormat()))
    s_RenderSamples(s_pDevice, data, static_cast<ALCsizei>(free));
  else
    std::memset(data, 0, static_cast<size_t>(free) * AudioEndpointFormat_FrameBytes(endpoint->MixFormat()));
  if (endpoint->Suspendable()) {
    s_SilentFrames = IsSilent(data, free) ? s_SilentFrames + free : 0;
    // Everything still queued is silent by now too.
    if (s_SilentFrames >= uint64_t(s_Frequency) * kSilenceBeforeSuspendSeconds) s_Idle.store(true);
  }
  return endpoint->ReleaseBuffer(free, false) ? 1 : 0;
}

// The null output keeps time all the same: a frame's samples are mixed and
// dropped, so that sounds end, queues report their buffers and positions move
// as with an endpoint.
void DiscardFrames(uint32_t frames) {
  static uint8_t s_Scratch[4096];
  std::lock_guard<std::mutex> lock(s_MixLock);
  if (s_pDevice == nullptr || s_FrameBytes == 0 || s_FrameBytes > sizeof s_Scratch) return;
  const uint32_t chunk = static_cast<uint32_t>(sizeof s_Scratch) / s_FrameBytes;
  while (frames > 0) {
    const uint32_t count = frames < chunk ? frames : chunk;
    s_RenderSamples(s_pDevice, s_Scratch, static_cast<ALCsizei>(count));
    frames -= count;
  }
}

// Waits, bounded, until no close is pending: the audio thread releases the
// endpoint of a closed device; without one (or when it does not answer) the
// caller releases it.
void WaitForPendingClose() {
  if (g_PhoneOutput.closing.load() == 0) return;
  if (s_MixerAttached.load()) {
    NotifyState();
    for (int waited = 0; waited < kReleaseWaitMs && g_PhoneOutput.closing.load() != 0; waited++)
      OS_SleepMilliseconds(1);
    if (g_PhoneOutput.closing.load() != 0 && s_MixerAttached.load()) return;  // still in its hands
  }
  std::lock_guard<std::mutex> lock(s_MixLock);
  if (g_PhoneOutput.closing.load() != 0) {
    ReleaseEndpoint();
    g_PhoneOutput.closing.store(0);
  }
}

}  // namespace

// --- Format mapping --------------------------------------------------------------------------------

int32_t OpenAL_PhoneFormat(const AudioEndpointFormat& format) {
  const bool isFloat = format.formatTag == kAudioFormatFloat ||
                       (format.formatTag == kAudioFormatExtensible && format.subFormatFloat);
  struct Row {
    int32_t mono, stereo, quad, ch51, ch61, ch71;
  };
  static const Row kFloat = {AL_FORMAT_MONO_FLOAT32, AL_FORMAT_STEREO_FLOAT32, AL_FORMAT_QUAD32,
                             AL_FORMAT_51CHN32, AL_FORMAT_61CHN32, AL_FORMAT_71CHN32};
  static const Row kShort = {AL_FORMAT_MONO16, AL_FORMAT_STEREO16, AL_FORMAT_QUAD16,
                             AL_FORMAT_51CHN16, AL_FORMAT_61CHN16, AL_FORMAT_71CHN16};
  static const Row kByte = {AL_FORMAT_MONO8, AL_FORMAT_STEREO8, AL_FORMAT_QUAD8,
                            AL_FORMAT_51CHN8, AL_FORMAT_61CHN8, AL_FORMAT_71CHN8};
  const Row* row = nullptr;
  if (isFloat && format.bitsPerSample == 32)
    row = &kFloat;
  else if (!isFloat && format.bitsPerSample == 16)
    row = &kShort;
  else if (!isFloat && format.bitsPerSample == 8)
    row = &kByte;
  if (row == nullptr) return AL_FORMAT_STEREO_FLOAT32;  // any other sample size
  switch (format.channels) {
    case 1: return row->mono;
    case 2: return row->stereo;
    case 4: return row->quad;
    case 6: return row->ch51;
    case 7: return row->ch61;
    case 8: return row->ch71;
    default: return row->mono;
  }
}

// --- The two outputs -------------------------------------------------------------------------------

int OpenAL_PhoneOpenPlayback(const char* name) {
  if (name != nullptr && std::strcmp(name, kPhoneDeviceName) != 0) return 0;
  // A device closed just before is released first.
  WaitForPendingClose();
  if (g_PhoneOutput.closing.load() != 0) return 0;

  AudioEndpoint* endpoint = s_pOfferedEndpoint != nullptr ? s_pOfferedEndpoint : AudioOut_CreateEndpoint();
  s_pOfferedEndpoint = nullptr;
  if (endpoint == nullptr) return 0;
  const AudioEndpointFormat& mix = endpoint->MixFormat();
  const int32_t alFormat = OpenAL_PhoneFormat(mix);
  ALCint channels = 0;
  ALCint type = 0;
  // The mixer renders straight into the endpoint's buffer: a format whose
  // frame the mixer cannot render byte for byte is refused, so the null
  // output takes the device rather than a render overrunning the buffer.
  if (!LoopbackFormat(alFormat, &channels, &type) ||
      LoopbackFrameBytes(channels, type) != AudioEndpointFormat_FrameBytes(mix) || endpoint->BufferFrames() == 0) {
    delete endpoint;
    return 0;
  }

  // Prime the endpoint with silence.
  uint32_t queued = 0;
  if (!endpoint->GetCurrentPadding(&queued)) {
    delete endpoint;
    return 0;
  }
  const uint32_t bufferFrames = endpoint->BufferFrames();
  if (bufferFrames > queued) {
    const uint32_t free = bufferFrames - queued;
    if (endpoint->GetBuffer(free) == nullptr || !endpoint->ReleaseBuffer(free, true)) {
      delete endpoint;
      return 0;
    }
  }

  std::lock_guard<std::mutex> lock(s_MixLock);
  g_PhoneOutput.pAudioClient = endpoint;
  g_PhoneOutput.bufferFrames = bufferFrames;
  g_PhoneOutput.running.store(0);
  // Nothing plays yet: a suspendable endpoint starts suspended.
  s_Idle.store(endpoint->Suspendable());
  s_ResumeAsked.store(false);
  s_ResumeFailed = false;
  s_Pending.clear();
  s_SilentFrames = 0;
  s_Frequency = mix.sampleRate;
  s_AlFormat = alFormat;
  s_FrameBytes = LoopbackFrameBytes(channels, type);
  s_SilentByte = type == ALC_UNSIGNED_BYTE_SOFT ? 0x80 : 0;
  return 1;
}

void OpenAL_PhoneResetPlayback() {
  {
    std::lock_guard<std::mutex> lock(s_MixLock);
    if (g_PhoneOutput.pAudioClient != nullptr) g_PhoneOutput.pAudioClient->Start();
    g_PhoneOutput.running.store(1);
  }
  NotifyState();
}

void OpenAL_PhoneStopPlayback() {
  {
    std::lock_guard<std::mutex> lock(s_MixLock);
    if (g_PhoneOutput.pAudioClient != nullptr) g_PhoneOutput.pAudioClient->Stop();
    g_PhoneOutput.running.store(0);
  }
  NotifyState();
}

void OpenAL_PhoneClosePlayback() {
  {
    std::lock_guard<std::mutex> lock(s_MixLock);
    g_PhoneOutput.running.store(0);
    if (g_PhoneOutput.pAudioClient != nullptr) g_PhoneOutput.closing.store(1);
  }
  NotifyState();
}

int OpenAL_NullOpenPlayback(const char* name) {
  if (name != nullptr && std::strcmp(name, kNullDeviceName) != 0) return 0;
  s_Frequency = 44100;
  s_AlFormat = AL_FORMAT_STEREO16;
  s_FrameBytes = 4;
  return 1;
}

// --- The device --------------------------------------------------------------------------------------

int OpenAL_OpenDevice(AudioEndpoint* endpoint) {
  if (s_pDevice != nullptr) {
    delete endpoint;
    return 1;
  }
  // The mixer library's list of outputs holds only ours: no sound server or
  // sound card of the machine is probed, and no capture device is listed.
  setenv("ALSOFT_DRIVERS", "null", 1);
  if (!LoadExtension()) {
    delete endpoint;
    return 0;
  }
  s_pOfferedEndpoint = endpoint;
  bool phone = OpenAL_PhoneOpenPlayback(nullptr) != 0;
  delete s_pOfferedEndpoint;  // not taken when the open failed early
  s_pOfferedEndpoint = nullptr;
  if (!phone) OpenAL_NullOpenPlayback(nullptr);

  ALCdevice* const device = s_LoopbackOpenDevice(nullptr);
  if (device == nullptr) {
    if (phone) {
      OpenAL_PhoneClosePlayback();
      WaitForPendingClose();
    }
    return 0;
  }
  ALCint channels = 0;
  ALCint type = 0;
  LoopbackFormat(s_AlFormat, &channels, &type);
  if (!s_IsRenderFormatSupported(device, static_cast<ALCsizei>(s_Frequency), channels, type)) {
    // The endpoint's format is not one the mixer renders: run silent.
    if (phone) {
      OpenAL_PhoneClosePlayback();
      WaitForPendingClose();
      phone = false;
    }
    OpenAL_NullOpenPlayback(nullptr);
    LoopbackFormat(s_AlFormat, &channels, &type);
  }
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, channels,
                               ALC_FORMAT_TYPE_SOFT, type,
                               ALC_FREQUENCY, static_cast<ALCint>(s_Frequency),
                               ALC_MONO_SOURCES, kMonoSources,
                               ALC_STEREO_SOURCES, kStereoSources,
                               ALC_HRTF_SOFT, ALC_FALSE,
                               0};
  ALCcontext* const context = alcCreateContext(device, attributes);
  if (context == nullptr) {
    alcCloseDevice(device);
    if (phone) {
      OpenAL_PhoneClosePlayback();
      WaitForPendingClose();
    }
    return 0;
  }
  alcMakeContextCurrent(context);
  {
    std::lock_guard<std::mutex> lock(s_MixLock);
    s_pDevice = device;
    s_pContext = context;
    s_pOutputName = phone ? kPhoneDeviceName : kNullDeviceName;
    s_FrameRemainder = 0;
  }
  if (phone) OpenAL_PhoneResetPlayback();
  return 1;
}

void OpenAL_CloseDevice() {
  if (s_pDevice == nullptr) return;
  OpenAL_PhoneClosePlayback();
  {
    std::lock_guard<std::mutex> lock(s_MixLock);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s_pContext);
    alcCloseDevice(s_pDevice);
    s_pContext = nullptr;
    s_pDevice = nullptr;
    s_pOutputName = "";
    // The host's audio loop ends with the device, whichever output had it.
    g_PhoneOutput.running.store(0);
    g_PhoneOutput.closing.store(1);
  }
  NotifyState();
  WaitForPendingClose();
}

int OpenAL_DeviceOpen() { return s_pDevice != nullptr ? 1 : 0; }

const char* OpenAL_DeviceOutputName() { return s_pOutputName; }

// --- Mixing ------------------------------------------------------------------------------------------

int OpenAL_PhoneMixStep(void*) {
  s_MixerAttached.store(true);
  for (;;) {
    if (s_StopRequested.exchange(false)) {
      s_MixerAttached.store(false);
      return 1;
    }
    if (g_PhoneOutput.running.load() != 0 && g_Scallenwick.activeFlag.load() != 0) {
      AudioEndpoint* endpoint = nullptr;
      {
        std::lock_guard<std::mutex> lock(s_MixLock);
        if (alcGetCurrentContext() == nullptr || s_pDevice == nullptr) {
          endpoint = nullptr;
        } else {
          endpoint = g_PhoneOutput.pAudioClient;
        }
      }
      if (endpoint == nullptr) {
        // No device to mix: wait a little so that the host's loop does not spin.
        OS_SleepMilliseconds(kIdleWaitMs);
        return 0;
      }
      if (s_Idle.load()) {
        if (!s_ResumeAsked.load()) {
          // Silent: the endpoint is let go and the thread sleeps until the
          // game thread hears a sound (or the output changes).
          endpoint->Suspend();
          std::unique_lock<std::mutex> lock(s_StateLock);
          if (s_Idle.load() && !s_ResumeAsked.load() && g_PhoneOutput.running.load() != 0 &&
              g_PhoneOutput.closing.load() == 0 && !s_StopRequested.load())
            s_StateChanged.wait_for(lock, std::chrono::milliseconds(kStoppedWaitMs));
          continue;
        }
        const bool back = endpoint->Resume() != 0;
        std::lock_guard<std::mutex> lock(s_MixLock);
        s_ResumeAsked.store(false);
        if (!back) {
          // The device cannot be had again: the game plays on silent, its
          // sounds kept in time by the game thread.
          s_ResumeFailed = true;
          s_Pending.clear();
          continue;
        }
        // What the game thread heard plays first; the mix goes on from there.
        const int queued = QueueFrames(endpoint, s_Pending.data(), uint32_t(s_Pending.size() / s_FrameBytes));
        s_Pending.clear();
        s_SilentFrames = 0;
        s_Idle.store(false);
        if (!queued || !MixOnce()) return 0;
        continue;
      }
      // The endpoint may be released only by this thread while it is
      // attached, so it stays valid through the wait.
      bool signalled = false;
      for (uint32_t waited = 0; waited < kBufferWaitMs && g_PhoneOutput.running.load() != 0; waited += kWaitSliceMs) {
        if (endpoint->WaitForBuffer(kWaitSliceMs)) {
          signalled = true;
          break;
        }
      }
      if (g_PhoneOutput.running.load() == 0) continue;
      if (!signalled) return 0;
      std::lock_guard<std::mutex> lock(s_MixLock);
      if (g_PhoneOutput.running.load() == 0) continue;
      if (!MixOnce()) return 0;
      continue;
    }
    if (g_PhoneOutput.closing.load() != 0) {
      {
        std::lock_guard<std::mutex> lock(s_MixLock);
        ReleaseEndpoint();
        g_PhoneOutput.closing.store(0);
      }
      s_MixerAttached.store(false);
      return 1;
    }
    // Stopped or inactive: nothing to mix; sleep until something changes.
    // A stopped output (or none: the null output) changes only with a
    // notice, so the thread sleeps until one comes; the active flag has no
    // notice and is looked at again every few milliseconds. The flags are
    // read again under the lock, so a notice given meanwhile is not lost.
    std::unique_lock<std::mutex> lock(s_StateLock);
    if (g_PhoneOutput.running.load() != 0) {
      s_StateChanged.wait_for(lock, std::chrono::milliseconds(kIdleWaitMs));
    } else if (!s_StopRequested.load() && g_PhoneOutput.closing.load() == 0) {
      s_StateChanged.wait_for(lock, std::chrono::milliseconds(kStoppedWaitMs));
    }
  }
}

void OpenAL_PhoneFrameStep(int32_t speed) {
  AudioEndpoint* endpoint = nullptr;
  bool discard = false;
  bool suspended = false;
  {
    std::lock_guard<std::mutex> lock(s_MixLock);
    if (s_pDevice == nullptr) return;
    endpoint = g_PhoneOutput.pAudioClient;
    discard = s_pOutputName == kNullDeviceName;
    suspended = !discard && endpoint != nullptr && g_PhoneOutput.running.load() != 0 && s_Idle.load() &&
                !s_ResumeAsked.load();
    if (!discard && !suspended &&
        (endpoint == nullptr || g_PhoneOutput.running.load() == 0 || !endpoint->FrameStepped()))
      return;
  }
  if (g_Scallenwick.activeFlag.load() == 0) return;
  const uint32_t divisor = speed > 0 ? static_cast<uint32_t>(speed) : 1u;
  const uint64_t owed = static_cast<uint64_t>(s_Frequency) + s_FrameRemainder;
  s_FrameRemainder = static_cast<uint32_t>(owed % divisor);
  if (discard) {
    DiscardFrames(static_cast<uint32_t>(owed / divisor));
    return;
  }
  if (suspended) {
    // The suspended endpoint's time: this frame's samples are mixed here,
    // dropped while silent, else kept for the endpoint, which is resumed.
    const uint32_t frames = static_cast<uint32_t>(owed / divisor);
    bool heard = false;
    {
      std::lock_guard<std::mutex> lock(s_MixLock);
      if (s_pDevice == nullptr || !s_Idle.load() || s_ResumeAsked.load()) return;
      s_Pending.resize(static_cast<size_t>(frames) * s_FrameBytes);
      if (frames > 0) s_RenderSamples(s_pDevice, s_Pending.data(), static_cast<ALCsizei>(frames));
      heard = !s_ResumeFailed && !IsSilent(s_Pending.data(), frames);
      if (heard) s_ResumeAsked.store(true);
    }
    if (heard) NotifyState();
    return;
  }
  endpoint->PostFrames(static_cast<uint32_t>(owed / divisor));
  if (s_MixerAttached.load() && endpoint->WaitDrained(kBufferWaitMs)) return;
  // No audio thread (or it did not answer): mix the frame here.
  for (int pass = 0; pass < 8 && !endpoint->WaitDrained(0); pass++) {
    std::lock_guard<std::mutex> lock(s_MixLock);
    if (!MixOnce()) break;
  }
}

int OpenAL_PhoneMixerAttached() { return s_MixerAttached.load() ? 1 : 0; }

void OpenAL_PhoneRequestStop() {
  s_StopRequested.store(true);
  NotifyState();
}
