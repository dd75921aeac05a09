// The output back end: the endpoint format the mixer renders, the mixing loop
// on an audio thread (bounded to the endpoint's buffer, idle without
// spinning, stopped by a close, its endpoint let go while the mix is
// silent), the frame-stepped WAV endpoint, and the capture side (no
// microphone is listed or opened).
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>

#include <dirent.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Files/Sound/OpenAL_Phone.h"
#include "Files/Sound/Sound_System.h"
#include "Files/Host/Scallenwick_State.h"
#include "port/audio/Audio.h"
#include "port/os/OS.h"

namespace {

constexpr uint8_t kGuard = 0xAB;
constexpr size_t kGuardBytes = 256;

// What an endpoint saw, kept outside it: the device owns and deletes it.
struct EndpointLog {
  std::atomic<uint64_t> framesReleased{0};
  std::atomic<uint64_t> silentFrames{0};
  std::atomic<int> waits{0};
  std::atomic<bool> released{false};
  std::atomic<bool> guardsIntact{true};
  // A suspendable endpoint's: its suspends and resumes, the frames released
  // that were not silence, and any use of it while suspended.
  std::atomic<int> suspends{0};
  std::atomic<int> resumes{0};
  std::atomic<uint64_t> loudFrames{0};
  std::atomic<int> usedWhileSuspended{0};
};

// An endpoint that always wants a whole buffer, with guard bytes after it;
// optionally suspendable.
class TestEndpoint final : public AudioEndpoint {
 public:
  TestEndpoint(const AudioEndpointFormat& format, uint32_t frames, EndpointLog* log, bool suspendable = false)
      : m_Format(format), m_Frames(frames), m_pLog(log), m_Suspendable(suspendable) {
    m_Buffer.assign(static_cast<size_t>(frames) * AudioEndpointFormat_FrameBytes(format) + kGuardBytes, kGuard);
  }
  ~TestEndpoint() override { m_pLog->released = true; }
  const AudioEndpointFormat& MixFormat() const override { return m_Format; }
  uint32_t BufferFrames() const override { return m_Frames; }
  int Start() override { return 1; }
  void Stop() override {}
  int WaitForBuffer(uint32_t) override {
    m_pLog->waits++;
    if (m_Suspended) m_pLog->usedWhileSuspended++;
    OS_SleepMilliseconds(1);
    return 1;
  }
  int GetCurrentPadding(uint32_t* frames) override {
    *frames = 0;
    return 1;
  }
  uint8_t* GetBuffer(uint32_t frames) override { return frames <= m_Frames ? m_Buffer.data() : nullptr; }
  int ReleaseBuffer(uint32_t frames, bool silent) override {
    const size_t end = static_cast<size_t>(m_Frames) * AudioEndpointFormat_FrameBytes(m_Format);
    for (size_t i = end; i < m_Buffer.size(); i++)
      if (m_Buffer[i] != kGuard) m_pLog->guardsIntact = false;
    (silent ? m_pLog->silentFrames : m_pLog->framesReleased) += frames;
    if (m_Suspended) m_pLog->usedWhileSuspended++;
    const uint32_t frameBytes = AudioEndpointFormat_FrameBytes(m_Format);
    for (uint32_t f = 0; f < frames && !silent; f++) {
      for (uint32_t b = 0; b < frameBytes; b++) {
        if (m_Buffer[size_t(f) * frameBytes + b] != 0) {
          m_pLog->loudFrames++;
          break;
        }
      }
    }
    return 1;
  }
  bool Suspendable() const override { return m_Suspendable; }
  void Suspend() override {
    if (m_Suspended) return;
    m_Suspended = true;
    m_pLog->suspends++;
  }
  int Resume() override {
    if (m_Suspended) m_pLog->resumes++;
    m_Suspended = false;
    return 1;
  }

 private:
  AudioEndpointFormat m_Format;
  uint32_t m_Frames;
  EndpointLog* m_pLog;
  bool m_Suspendable;
  bool m_Suspended = false;
  std::vector<uint8_t> m_Buffer;
};

// A source playing `samples` mono samples of a constant at `rate` Hz; the
// caller deletes both.
struct TestSound {
  ALuint buffer = 0;
  ALuint source = 0;
  TestSound(size_t samples, int rate, bool looping) {
    const std::vector<int16_t> data(samples, 8000);
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, data.data(), ALsizei(data.size() * sizeof(int16_t)), rate);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
  }
  ~TestSound() {
    alSourceStop(source);
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
  }
  ALint State() const {
    ALint value = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &value);
    return value;
  }
};

// Waits up to ms for a condition.
template <typename F>
bool WaitFor(int ms, F done) {
  for (int i = 0; i < ms / 2 && !done(); i++) OS_SleepMilliseconds(2);
  return done();
}

// Threads of this process whose name starts with a prefix.
int ThreadsNamed(const char* prefix) {
  int count = 0;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return -1;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind(prefix, 0) == 0) count++;
  }
  closedir(dir);
  return count;
}

AudioEndpointFormat Pcm(uint16_t channels, uint16_t bits) { return {kAudioFormatPCM, channels, 48000, bits, false}; }
AudioEndpointFormat Float(uint16_t channels) { return {kAudioFormatFloat, channels, 48000, 32, false}; }

// The mixing loop as the host runs it, with the CPU time the thread used
// and the times it went to sleep (each wake of a thread costs far more than
// its work here).
class MixerThread {
 public:
  MixerThread() {
    m_Thread = std::thread([this] {
      while (OpenAL_PhoneMixStep(nullptr) == 0) {
      }
      timespec t{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      m_CpuMs = t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
      rusage usage{};
      getrusage(RUSAGE_THREAD, &usage);
      m_Sleeps = usage.ru_nvcsw;
    });
    while (!OpenAL_PhoneMixerAttached()) OS_SleepMilliseconds(1);
  }
  // Waits for the loop to end (a close or a stop request ends it).
  double Join() {
    m_Thread.join();
    return m_CpuMs;
  }
  // After Join: the times the thread slept.
  long Sleeps() const { return m_Sleeps; }

 private:
  std::thread m_Thread;
  double m_CpuMs = 0;
  long m_Sleeps = 0;
};

class AudioOutputTest : public ::testing::Test {
 protected:
  void TearDown() override {
    OpenAL_CloseDevice();
    g_Scallenwick.activeFlag = 1;
  }
};

}  // namespace

TEST(AudioOutputFormat, EndpointFormatsMapToTheMixerFormats) {
  struct Case {
    AudioEndpointFormat format;
    int32_t expected;
  };
  const Case cases[] = {
      {Float(1), AL_FORMAT_MONO_FLOAT32},
      {Float(2), AL_FORMAT_STEREO_FLOAT32},
      {{kAudioFormatExtensible, 2, 48000, 32, true}, AL_FORMAT_STEREO_FLOAT32},
      {{kAudioFormatExtensible, 8, 48000, 32, true}, AL_FORMAT_71CHN32},
      {Float(4), AL_FORMAT_QUAD32},
      {Float(7), AL_FORMAT_61CHN32},
      {Float(5), AL_FORMAT_MONO_FLOAT32},  // any other count: mono of the type
      {Pcm(6, 16), AL_FORMAT_51CHN16},
      {Pcm(2, 16), AL_FORMAT_STEREO16},
      {Pcm(3, 16), AL_FORMAT_MONO16},
      {{kAudioFormatExtensible, 2, 48000, 16, false}, AL_FORMAT_STEREO16},
      {Pcm(1, 8), AL_FORMAT_MONO8},
      {Pcm(4, 8), AL_FORMAT_QUAD8},
      {Pcm(8, 8), AL_FORMAT_71CHN8},
      {Pcm(2, 24), AL_FORMAT_STEREO_FLOAT32},  // any other sample size
      {Pcm(1, 32), AL_FORMAT_STEREO_FLOAT32},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OpenAL_PhoneFormat(c.format), c.expected)
        << c.format.formatTag << " " << c.format.channels << "ch " << c.format.bitsPerSample << "bit";
}

TEST_F(AudioOutputTest, MixerStaysInsideTheEndpointBufferWhateverTheFormat) {
  struct Case {
    AudioEndpointFormat format;
    bool rendered;  // false: the mixer cannot fill this frame exactly, so the null output takes the device
  };
  const Case cases[] = {
      {Pcm(1, 8), true},   {Pcm(2, 16), true},  {Float(2), true},   {Float(6), true},
      {Pcm(8, 16), true},  {Pcm(2, 24), false}, {Pcm(1, 32), false}, {Pcm(3, 16), false},
      {Float(5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format.channels << "ch " << c.format.bitsPerSample << "bit");
    EndpointLog log;
    ASSERT_EQ(OpenAL_OpenDevice(new TestEndpoint(c.format, 480, &log)), 1);
    EXPECT_STREQ(OpenAL_DeviceOutputName(), c.rendered ? kPhoneDeviceName : kNullDeviceName);
    ALuint source = 0;
    alGenSources(1, &source);
    alSourcePlay(source);
    MixerThread mixer;
    for (int i = 0; i < 200 && c.rendered && log.framesReleased < 4800; i++) OS_SleepMilliseconds(2);
    OpenAL_CloseDevice();
    mixer.Join();
    EXPECT_TRUE(log.released);
    EXPECT_TRUE(log.guardsIntact);
    if (c.rendered)
      EXPECT_GE(log.framesReleased.load(), 4800u);
    else
      EXPECT_EQ(log.framesReleased.load(), 0u);
  }
}

TEST_F(AudioOutputTest, InactiveOrStoppedMixerWaitsWithoutSpinning) {
  // No device at all: the loop idles until asked to stop, asleep throughout
  // (not woken every few milliseconds to look at flags that cannot change
  // without a notice). A poll every few milliseconds would sleep 60 times in
  // 300 ms; the bound leaves room for the waits on a lock that a loaded
  // machine adds to the thread's voluntary switches.
  {
    MixerThread mixer;
    OS_SleepMilliseconds(300);
    OpenAL_PhoneRequestStop();
    EXPECT_LT(mixer.Join(), 100.0);
    EXPECT_LT(mixer.Sleeps(), 10);
  }
  // The null output (no endpoint) likewise.
  AudioOut_Select(AudioOutKind::None, nullptr);
  ASSERT_EQ(OpenAL_OpenDevice(), 1);
  ASSERT_STREQ(OpenAL_DeviceOutputName(), kNullDeviceName);
  {
    MixerThread mixer;
    OS_SleepMilliseconds(300);
    OpenAL_CloseDevice();
    mixer.Join();
    EXPECT_LT(mixer.Sleeps(), 10);
  }
  // An open device while the application is inactive: nothing is mixed.
  EndpointLog log;
  ASSERT_EQ(OpenAL_OpenDevice(new TestEndpoint(Float(2), 480, &log)), 1);
  g_Scallenwick.activeFlag = 0;
  {
    MixerThread mixer;
    OS_SleepMilliseconds(300);
    OpenAL_PhoneRequestStop();
    EXPECT_LT(mixer.Join(), 100.0);
  }
  EXPECT_EQ(log.framesReleased.load(), 0u);
  EXPECT_EQ(log.waits.load(), 0);
  // Active again: mixing resumes, and the close ends the loop.
  g_Scallenwick.activeFlag = 1;
  MixerThread mixer;
  for (int i = 0; i < 500 && log.framesReleased == 0; i++) OS_SleepMilliseconds(2);
  OpenAL_CloseDevice();
  mixer.Join();
  EXPECT_GT(log.framesReleased.load(), 0u);
  EXPECT_TRUE(log.released);
}

// A mix that stays silent lets a suspendable endpoint go: the audio thread
// sleeps, and the game thread keeps the mixer's time frame by frame, so a
// sound played at no volume still ends in frame time. The first frame that
// is heard resumes the endpoint with that frame's samples first: the whole
// sound arrives, none of it cut. Once silent again, it is let go again.
TEST_F(AudioOutputTest, SilentMixSuspendsTheEndpointUntilASoundIsHeard) {
  EndpointLog log;
  ASSERT_EQ(OpenAL_OpenDevice(new TestEndpoint(Float(2), 480, &log, true)), 1);
  ASSERT_STREQ(OpenAL_DeviceOutputName(), kPhoneDeviceName);
  MixerThread mixer;
  // Nothing plays from the start: suspended at once, nothing mixed.
  EXPECT_TRUE(WaitFor(1000, [&] { return log.suspends >= 1; }));
  const int waits = log.waits;
  OS_SleepMilliseconds(200);
  EXPECT_EQ(log.waits.load(), waits);
  EXPECT_EQ(log.framesReleased.load(), 0u);
  {
    // A tenth of a second at no volume: it plays through six frames of 800
    // samples and ends, unheard, with the endpoint still suspended.
    TestSound quiet(4800, 48000, false);
    alSourcef(quiet.source, AL_GAIN, 0.0f);
    alSourcePlay(quiet.source);
    for (int i = 0; i < 5; i++) OpenAL_PhoneFrameStep(60);
    EXPECT_EQ(quiet.State(), AL_PLAYING);
    for (int i = 0; i < 2; i++) OpenAL_PhoneFrameStep(60);
    EXPECT_EQ(quiet.State(), AL_STOPPED);
    EXPECT_EQ(log.resumes.load(), 0);
  }
  {
    // Heard: the endpoint is resumed and gets the whole tenth of a second.
    TestSound loud(4800, 48000, false);
    alSourcePlay(loud.source);
    OpenAL_PhoneFrameStep(60);
    EXPECT_TRUE(WaitFor(2000, [&] { return loud.State() == AL_STOPPED; }));
    EXPECT_EQ(log.resumes.load(), 1);
    EXPECT_GE(log.loudFrames.load(), 4800u - 64u);
    EXPECT_LE(log.loudFrames.load(), 4800u);
    // Silent again (a second of mixed silence): let go again.
    EXPECT_TRUE(WaitFor(2000, [&] { return log.suspends >= 2; }));
  }
  OpenAL_CloseDevice();
  mixer.Join();
  EXPECT_EQ(log.usedWhileSuspended.load(), 0);
  EXPECT_TRUE(log.released);
}

// SDL's audio thread wakes every device period even while its device is
// paused: while the mix is silent that thread is gone (the device closed),
// and a sound brings it back.
TEST_F(AudioOutputTest, SdlDeviceThreadIsGoneWhileTheMixIsSilent) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioOut_Select(AudioOutKind::SDL, nullptr);
  ASSERT_EQ(OpenAL_OpenDevice(), 1);
  AudioOut_Select(AudioOutKind::None, nullptr);
  if (std::strcmp(OpenAL_DeviceOutputName(), kPhoneDeviceName) != 0) GTEST_SKIP() << "SDL's dummy audio did not open";
  MixerThread mixer;
  EXPECT_TRUE(WaitFor(2000, [] { return ThreadsNamed("SDLAudio") == 0; }));
  {
    TestSound loud(48000, 48000, true);
    alSourcePlay(loud.source);
    OpenAL_PhoneFrameStep(60);
    EXPECT_TRUE(WaitFor(2000, [] { return ThreadsNamed("SDLAudio") == 1; }));
    // Heard, the mix reaches the device: the game thread no longer mixes.
    ALint before = 0, after = 0;
    alGetSourcei(loud.source, AL_SAMPLE_OFFSET, &before);
    OS_SleepMilliseconds(200);
    alGetSourcei(loud.source, AL_SAMPLE_OFFSET, &after);
    EXPECT_NE(before, after);
  }
  OpenAL_CloseDevice();
  mixer.Join();
}

// SDL's queue (its silent "dummy" driver here) is topped up two device
// periods at a time while a sound plays: the mixer sleeps about once every
// two periods (21 ms each at 48000 Hz), not once a period or more often, and
// keeps the sound flowing.
TEST_F(AudioOutputTest, SdlQueueIsFilledTwoPeriodsAWake) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioOut_Select(AudioOutKind::SDL, nullptr);
  ASSERT_EQ(OpenAL_OpenDevice(), 1);
  if (std::strcmp(OpenAL_DeviceOutputName(), kPhoneDeviceName) != 0) GTEST_SKIP() << "SDL's dummy audio did not open";
  TestSound loud(48000, 48000, true);
  alSourcePlay(loud.source);
  OpenAL_PhoneFrameStep(60);
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  MixerThread mixer;
  OS_SleepMilliseconds(1000);
  OpenAL_CloseDevice();
  mixer.Join();
  clock_gettime(CLOCK_MONOTONIC, &end);
  AudioOut_Select(AudioOutKind::None, nullptr);
  const double ms = (end.tv_sec - start.tv_sec) * 1000.0 + (end.tv_nsec - start.tv_nsec) / 1e6;
  // About ms / 43 wakes; once a period would be ms / 21.
  EXPECT_LT(double(mixer.Sleeps()), ms / 30.0) << mixer.Sleeps() << " sleeps in " << ms << " ms";
  EXPECT_GT(mixer.Sleeps(), 5);
}

TEST_F(AudioOutputTest, WavEndpointTakesOneFrameOfSamplesPerGameFrame) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "tessarine_audio_frames.wav";
  ASSERT_EQ(OpenAL_OpenDevice(AudioOut_CreateWavEndpoint(path.string().c_str())), 1);
  // 44100 / 11 is not whole: the remainder is carried, so eleven frames hold
  // exactly one second.
  for (int i = 0; i < 11; i++) OpenAL_PhoneFrameStep(11);
  OpenAL_CloseDevice();
  std::vector<uint8_t> bytes(std::filesystem::file_size(path));
  FILE* f = std::fopen(path.string().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  std::filesystem::remove(path);
  ASSERT_EQ(bytes.size(), 44u + 44100u * 4);
  const uint32_t dataBytes = bytes[40] | bytes[41] << 8 | bytes[42] << 16 | uint32_t(bytes[43]) << 24;
  EXPECT_EQ(dataBytes, 44100u * 4);
  EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
}

// With no endpoint the null output takes the device, yet every frame step
// mixes (and drops) a frame's worth of samples: a tenth of a second of sound
// plays through six frames at 60 a second, and not while the game is inactive.
TEST_F(AudioOutputTest, NullOutputPlaysSoundsInStepWithTheFrames) {
  AudioOut_Select(AudioOutKind::None, nullptr);
  ASSERT_EQ(OpenAL_OpenDevice(), 1);
  ASSERT_STREQ(OpenAL_DeviceOutputName(), kNullDeviceName);
  const std::vector<int16_t> samples(4410, 1000);
  ALuint buffer = 0, source = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * sizeof(int16_t)), 44100);
  alGenSources(1, &source);
  alSourcei(source, AL_BUFFER, ALint(buffer));
  alSourcePlay(source);
  const auto state = [source] {
    ALint value = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &value);
    return value;
  };
  g_Scallenwick.activeFlag = 0;
  for (int i = 0; i < 20; i++) OpenAL_PhoneFrameStep(60);
  EXPECT_EQ(state(), AL_PLAYING);
  g_Scallenwick.activeFlag = 1;
  for (int i = 0; i < 5; i++) OpenAL_PhoneFrameStep(60);
  EXPECT_EQ(state(), AL_PLAYING);
  for (int i = 0; i < 2; i++) OpenAL_PhoneFrameStep(60);
  EXPECT_EQ(state(), AL_STOPPED);
  alDeleteSources(1, &source);
  alDeleteBuffers(1, &buffer);
}

std::vector<std::string> g_AudioMessages;
void KeepAudioMessage(const char* text) { g_AudioMessages.emplace_back(text); }

// Posts, fills and releases frames on the endpoint; the release's result.
int WriteFrames(AudioEndpoint* endpoint, uint32_t frames) {
  endpoint->PostFrames(frames);
  if (endpoint->GetBuffer(frames) == nullptr) return 0;
  return endpoint->ReleaseBuffer(frames, true);
}

TEST_F(AudioOutputTest, WavWriteFailureIsSaidOnceAndLeavesNoFalseFile) {
  g_AudioMessages.clear();
  AudioOut_SetMessageSink(KeepAudioMessage);
  // A file-size limit stands in for a full disk: writes past it fail.
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "tessarine_audio_full.wav";
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*const savedSignal)(int) = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 10000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  AudioEndpoint* endpoint = AudioOut_CreateWavEndpoint(path.string().c_str());
  ASSERT_NE(endpoint, nullptr);
  int failures = 0;
  for (int i = 0; i < 6; i++) failures += WriteFrames(endpoint, 1000) == 0 ? 1 : 0;
  delete endpoint;
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedSignal);
  EXPECT_GE(failures, 1);
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_EQ(g_AudioMessages.size(), 1u);
  EXPECT_NE(g_AudioMessages[0].find("cannot write"), std::string::npos) << g_AudioMessages[0];

  // A device that takes no byte is said once and never removed.
  if (std::filesystem::exists("/dev/full")) {
    g_AudioMessages.clear();
    endpoint = AudioOut_CreateWavEndpoint("/dev/full");
    if (endpoint != nullptr) {
      EXPECT_EQ(WriteFrames(endpoint, 100), 0);
      delete endpoint;
      EXPECT_EQ(g_AudioMessages.size(), 1u);
    }
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
  }
  AudioOut_SetMessageSink(nullptr);
}

TEST_F(AudioOutputTest, NoMicrophoneIsListedOrOpened) {
  EndpointLog log;
  ASSERT_EQ(OpenAL_OpenDevice(new TestEndpoint(Float(2), 480, &log)), 1);
  const ALCchar* devices = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
  EXPECT_TRUE(devices == nullptr || devices[0] == '\0');
  ALCdevice* capture = alcCaptureOpenDevice(nullptr, 16000, AL_FORMAT_MONO16, 32000);
  EXPECT_EQ(capture, nullptr);
  if (capture != nullptr) alcCaptureCloseDevice(capture);
}
