#include "port/audio/Audio.h"

#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "port/os/OS.h"

uint32_t AudioEndpointFormat_FrameBytes(const AudioEndpointFormat& format) {
  return static_cast<uint32_t>(format.channels) * (format.bitsPerSample / 8u);
}

namespace {

AudioOutKind s_Kind = AudioOutKind::None;
std::string s_WavPath;
AudioOutMessageSink s_MessageSink = nullptr;
// Set by the audio thread, read by the host once it has stopped.
std::atomic<bool> s_WavFailed{false};

void AudioOut_Say(const std::string& text) {
  if (s_MessageSink != nullptr) s_MessageSink(text.c_str());
}

void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// --- WAV file ------------------------------------------------------------------------------------

class WavEndpoint final : public AudioEndpoint {
 public:
  static constexpr uint32_t kRate = 44100;
  static constexpr uint32_t kHeaderBytes = 44;

  WavEndpoint(FILE* file, const char* path) : m_pFile(file), m_Path(path) {
    struct stat st;
    m_Regular = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
    m_Format = {kAudioFormatPCM, 2, kRate, 16, false};
    m_Buffer.resize(static_cast<size_t>(BufferFrames()) * AudioEndpointFormat_FrameBytes(m_Format));
    WriteHeader();
  }
  ~WavEndpoint() override {
    if (m_pFile == nullptr) return;
    WriteHeader();
    if (m_pFile != nullptr && std::fclose(m_pFile) != 0) {
      m_pFile = nullptr;
      Fail(errno);
    }
  }

  const AudioEndpointFormat& MixFormat() const override { return m_Format; }
  // One second: a whole game frame fits even at the lowest room speed.
  uint32_t BufferFrames() const override { return kRate; }
  int Start() override { return 1; }
  void Stop() override {}

  int WaitForBuffer(uint32_t ms) override {
    std::unique_lock<std::mutex> lock(m_Lock);
    return m_Changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_Pending > 0; }) ? 1 : 0;
  }
  // The frames not yet asked for count as queued: only posted frames are free.
  int GetCurrentPadding(uint32_t* frames) override {
    std::lock_guard<std::mutex> lock(m_Lock);
    *frames = BufferFrames() - Wanted();
    return 1;
  }
  uint8_t* GetBuffer(uint32_t frames) override {
    std::lock_guard<std::mutex> lock(m_Lock);
    return frames <= Wanted() ? m_Buffer.data() : nullptr;
  }
  int ReleaseBuffer(uint32_t frames, bool silent) override {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (frames > Wanted()) return 0;
    const size_t bytes = static_cast<size_t>(frames) * AudioEndpointFormat_FrameBytes(m_Format);
    if (silent) std::memset(m_Buffer.data(), 0, bytes);
    bool written = false;
    if (m_pFile != nullptr) {
      written = std::fwrite(m_Buffer.data(), 1, bytes, m_pFile) == bytes;
      if (written) {
        m_DataBytes += static_cast<uint32_t>(bytes);
        // The header is kept current, so a run that ends abruptly still
        // leaves a readable file.
        WriteHeader();
      } else {
        Fail(errno);
      }
    }
    // The frames are taken even when the file is gone, so the game never
    // waits on them.
    m_Pending -= frames;
    m_Changed.notify_all();
    return (written && m_pFile != nullptr) ? 1 : 0;
  }

  bool FrameStepped() const override { return true; }
  void PostFrames(uint32_t frames) override {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Pending += frames;
    m_Changed.notify_all();
  }
  int WaitDrained(uint32_t ms) override {
    std::unique_lock<std::mutex> lock(m_Lock);
    return m_Changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_Pending == 0; }) ? 1 : 0;
  }

 private:
  uint32_t Wanted() const { return m_Pending < BufferFrames() ? static_cast<uint32_t>(m_Pending) : BufferFrames(); }

  void WriteHeader() {
    uint8_t h[kHeaderBytes];
    const uint32_t frameBytes = AudioEndpointFormat_FrameBytes(m_Format);
    std::memcpy(h, "RIFF", 4);
    PutU32(h + 4, 36 + m_DataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutU32(h + 16, 16);
    PutU16(h + 20, m_Format.formatTag);
    PutU16(h + 22, m_Format.channels);
    PutU32(h + 24, m_Format.sampleRate);
    PutU32(h + 28, m_Format.sampleRate * frameBytes);
    PutU16(h + 32, static_cast<uint16_t>(frameBytes));
    PutU16(h + 34, m_Format.bitsPerSample);
    std::memcpy(h + 36, "data", 4);
    PutU32(h + 40, m_DataBytes);
    const long end = std::ftell(m_pFile);
    const bool ok = std::fseek(m_pFile, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, m_pFile) == sizeof h &&
                    std::fseek(m_pFile, end > 0 ? end : static_cast<long>(kHeaderBytes), SEEK_SET) == 0 &&
                    std::fflush(m_pFile) == 0;
    if (!ok) Fail(errno);
  }

  // A write that failed (full disk, read-only folder) leaves a file whose
  // lengths cannot be trusted: it is said once and removed, and nothing more
  // is written.
  void Fail(int error) {
    if (m_pFile != nullptr) std::fclose(m_pFile);
    m_pFile = nullptr;
    // A device such as /dev/full is never removed.
    const bool removed = m_Regular && std::remove(m_Path.c_str()) == 0;
    s_WavFailed.store(true);
    AudioOut_Say("cannot write " + m_Path + ": " + (error != 0 ? std::strerror(error) : "write failed") +
                 (removed ? "; the file was removed" : ""));
  }

  FILE* m_pFile;
  std::string m_Path;
  bool m_Regular = false;
  AudioEndpointFormat m_Format;
  std::vector<uint8_t> m_Buffer;
  std::mutex m_Lock;
  std::condition_variable m_Changed;
  uint64_t m_Pending = 0;
  uint32_t m_DataBytes = 0;
};

// --- SDL2 audio --------------------------------------------------------------------------------

class SdlEndpoint final : public AudioEndpoint {
 public:
  static SdlEndpoint* Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return nullptr;
    }
    return new SdlEndpoint(device, have);
  }
  ~SdlEndpoint() override {
    if (m_Device != 0) SDL_CloseAudioDevice(m_Device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  const AudioEndpointFormat& MixFormat() const override { return m_Format; }
  uint32_t BufferFrames() const override { return m_BufferFrames; }
  int Start() override {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Started = true;
    if (m_Device != 0) SDL_PauseAudioDevice(m_Device, 0);
    return 1;
  }
  void Stop() override {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Started = false;
    if (m_Device != 0) SDL_PauseAudioDevice(m_Device, 1);
  }

  // SDL's queue has no event: the wait sleeps until two device periods of
  // the queue have played, so that the mixer wakes about once every two
  // periods (each wake of a thread costs far more than mixing a period) and
  // two periods are still queued when it does. Once it has slept, one free
  // period is enough: SDL takes the queue a period at a time, a little
  // behind the clock.
  int WaitForBuffer(uint32_t ms) override {
    const int64_t deadline = NowMs() + ms;
    uint32_t wanted = m_RefillFrames;
    for (;;) {
      const uint32_t queued = Queued();
      if (queued + wanted <= m_BufferFrames) return 1;
      const int64_t now = NowMs();
      if (now >= deadline) return 0;
      const int64_t playing = int64_t(queued + wanted - m_BufferFrames) * 1000 / int64_t(m_Format.sampleRate) + 1;
      OS_SleepMilliseconds(playing < deadline - now ? playing : deadline - now);
      wanted = m_PeriodFrames;
    }
  }
  int GetCurrentPadding(uint32_t* frames) override {
    const uint32_t queued = Queued();
    *frames = queued < m_BufferFrames ? queued : m_BufferFrames;
    return 1;
  }
  uint8_t* GetBuffer(uint32_t frames) override { return frames <= m_BufferFrames ? m_Scratch.data() : nullptr; }
  int ReleaseBuffer(uint32_t frames, bool silent) override {
    if (frames > m_BufferFrames) return 0;
    const uint32_t bytes = frames * AudioEndpointFormat_FrameBytes(m_Format);
    if (silent) std::memset(m_Scratch.data(), 0, bytes);
    return SDL_QueueAudio(m_Device, m_Scratch.data(), bytes) == 0 ? 1 : 0;
  }

  // A paused device's thread still wakes every period: suspended, the
  // device is closed. It comes back in the format first obtained (SDL
  // converts should the card now differ), started or not as before.
  bool Suspendable() const override { return true; }
  void Suspend() override {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Device == 0) return;
    SDL_CloseAudioDevice(m_Device);
    m_Device = 0;
  }
  int Resume() override {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Device != 0) return 1;
    SDL_AudioSpec have{};
    m_Device = SDL_OpenAudioDevice(nullptr, 0, &m_Spec, &have, 0);
    if (m_Device == 0) return 0;
    if (m_Started) SDL_PauseAudioDevice(m_Device, 0);
    return 1;
  }

 private:
  SdlEndpoint(SDL_AudioDeviceID device, const SDL_AudioSpec& spec) : m_Device(device) {
    m_Spec.freq = spec.freq;
    m_Spec.format = spec.format;
    m_Spec.channels = spec.channels;
    m_Spec.samples = spec.samples;
    m_Format = {kAudioFormatFloat, spec.channels, static_cast<uint32_t>(spec.freq), 32, false};
    // Four device periods queued at most: latency stays under 100 ms.
    m_PeriodFrames = static_cast<uint32_t>(spec.samples) > 0 ? static_cast<uint32_t>(spec.samples) : 1;
    m_BufferFrames = m_PeriodFrames * 4;
    m_RefillFrames = m_PeriodFrames * 2;
    m_Scratch.resize(static_cast<size_t>(m_BufferFrames) * AudioEndpointFormat_FrameBytes(m_Format));
  }
  static int64_t NowMs() {
    int64_t now = 0;
    OS_QueryPerformanceCounter(&now);
    return now / 1000;
  }
  // A closed device (suspended) has nothing queued.
  uint32_t Queued() const { return SDL_GetQueuedAudioSize(m_Device) / AudioEndpointFormat_FrameBytes(m_Format); }

  // The device is opened and closed by the audio thread only; the lock
  // keeps a start or stop from the game thread off a device being closed.
  std::mutex m_Lock;
  SDL_AudioDeviceID m_Device;
  SDL_AudioSpec m_Spec{};
  bool m_Started = false;
  AudioEndpointFormat m_Format{};
  uint32_t m_PeriodFrames = 1;
  uint32_t m_RefillFrames = 1;
  uint32_t m_BufferFrames = 0;
  std::vector<uint8_t> m_Scratch;
};

}  // namespace

void AudioOut_Select(AudioOutKind kind, const char* wavPath) {
  s_Kind = kind;
  s_WavPath = wavPath != nullptr ? wavPath : "";
}

AudioOutKind AudioOut_Selected() { return s_Kind; }

AudioEndpoint* AudioOut_CreateWavEndpoint(const char* path) {
  if (path == nullptr || *path == '\0') return nullptr;
  FILE* const file = std::fopen(path, "w+b");
  if (file == nullptr) {
    s_WavFailed.store(true);
    AudioOut_Say(std::string("cannot write ") + path + ": " + std::strerror(errno));
    return nullptr;
  }
  return new WavEndpoint(file, path);
}

void AudioOut_SetMessageSink(AudioOutMessageSink sink) { s_MessageSink = sink; }

bool AudioOut_WavFailed() { return s_WavFailed.load(); }

AudioEndpoint* AudioOut_CreateEndpoint() {
  switch (s_Kind) {
    case AudioOutKind::SDL:
      return SdlEndpoint::Open();
    case AudioOutKind::WavFile:
      return AudioOut_CreateWavEndpoint(s_WavPath.c_str());
    case AudioOutKind::None:
      break;
  }
  return nullptr;
}
