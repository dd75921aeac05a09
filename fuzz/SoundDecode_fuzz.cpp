// Fuzz target: one input is one sound file, handed to every loader a game's
// sounds go through, on the mixer's device (its silent output): as an
// uncompressed sound (a WAV image made into an AL buffer), as an Ogg Vorbis
// sound decoded on load and as one kept compressed (its length read), both as
// the sound assets and audio groups hold them, and as music: the media engine
// opens it as an MP3 file, and once it can play, plays until its first
// buffers are decoded.
#include <unistd.h>

#include <AL/alut.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "Files/Base/CommandLine.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/OpenAL_Phone.h"
#include "Memory/MemoryManager.h"
#include "port/audio/Audio.h"
#include "port/media/Media.h"

namespace {

// The media engine's events, waited for by the fuzzing thread.
class SoundDecodeEvents : public MediaEngineNotifyCallback {
 public:
  void OnMediaEngineEvent(int32_t event) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_seen |= 1u << event;
    m_changed.notify_all();
  }
  // Waits until one of the events in mask was raised; false after a while
  // without one.
  bool WaitFor(uint32_t mask) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return (m_seen & mask) != 0; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  uint32_t m_seen = 0;
};

// The scratch folder of this process.
const std::filesystem::path& SoundDecode_Root() {
  static const std::filesystem::path s_Root =
      std::filesystem::temp_directory_path() / ("tessarine_sound_fuzz_" + std::to_string(getpid()));
  return s_Root;
}

bool SoundDecode_Setup() {
  AudioOut_Select(AudioOutKind::None, nullptr);
  OpenAL_OpenDevice();
  alutInitWithoutContext(nullptr, nullptr);
  std::filesystem::create_directories(SoundDecode_Root());
  return true;
}

// A sound asset over an AUDO entry (a length word and the bytes), of a kind:
// 0 uncompressed, 102 compressed in memory, 103 decoded on load.
void SoundDecode_Asset(uint8_t* entry, int32_t kind) {
  CAudioSound* const sound = new CAudioSound();
  sound->pData = entry;
  sound->compressed = kind == 102 ? 1 : 0;
  sound->decompressOnLoad = kind == 103 ? 1 : 0;
  Audio_PrepareSound(sound, 0);
  if (kind == 102) g_OggAudio.ReadInfo(sound);
  delete sound;
}

void SoundDecode_Music(const uint8_t* data, size_t size) {
  // A new file each time: the engine's worker may still hold the last one.
  const std::filesystem::path path = SoundDecode_Root() / "music.mp3";
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  SoundDecodeEvents events;
  MediaEngine engine(&events);
  engine.SetSource(path.c_str());
  if (events.WaitFor(1u << kMediaEventCanPlay | 1u << kMediaEventError) &&
      engine.GetError() == kMediaErrNone) {
    engine.Play();
    events.WaitFor(1u << kMediaEventPlay);
  }
  // The worker fills the queue after the play event, before it looks at
  // the shutdown.
  engine.Shutdown();
}

}  // namespace

#ifdef TESS_CORPUS_REPLAY
// The end of a replay: the device and the scratch folder go.
static void SoundDecode_End() {
  alutExit();
  OpenAL_CloseDevice();
  std::error_code ignored;
  std::filesystem::remove_all(SoundDecode_Root(), ignored);
}
#endif

static int SoundDecode_FuzzOne(const uint8_t* data, size_t size) {
  static const bool s_Ready = SoundDecode_Setup();
  (void)s_Ready;
  if (size > (1u << 20)) return 0;
  g_CommandLine.audioOn = true;
  g_Audio.groupCount = 0;
  auto* entry = static_cast<uint8_t*>(
      MemoryManager::Alloc(static_cast<uint32_t>(4 + size), __FILE__, __LINE__, MemoryFill::Uninitialised));
  for (int b = 0; b < 4; b++) entry[b] = static_cast<uint8_t>(size >> (8 * b));
  if (size > 0) std::memcpy(entry + 4, data, size);
  for (const int32_t kind : {0, 102, 103}) SoundDecode_Asset(entry, kind);
  MemoryManager::Free(entry);
  SoundDecode_Music(data, size);
  return 0;
}

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return SoundDecode_FuzzOne(data, size); }
#endif
