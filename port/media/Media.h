// The media engine: plays one music file at a time through the mixer's one
// OpenAL device, so that music reaches the same endpoint as every sound (the
// sound card, the --audio-out file). It stands in for the phone's media
// engine as the music player (Files/Sound/Sound_MediaPlayer) drives it:
// a source is given, the engine reports its progress as events, and play,
// pause, loop, mute and volume are asked of it.
//
// MP3 files are decoded by libmpg123 on the engine's worker thread into a
// queue of buffers on an OpenAL source of the engine's own, outside the audio
// system's pool. The events reach the callback on that worker thread, never
// while the engine holds its lock, so a handler may call the engine back.
// Every operation may be called from any thread.
#pragma once

#include <cstdint>

// Event codes, in the numbering of the phone's media engine.
constexpr int32_t kMediaEventLoadStart = 1;
constexpr int32_t kMediaEventError = 5;
constexpr int32_t kMediaEventPlay = 8;
constexpr int32_t kMediaEventCanPlay = 14;
constexpr int32_t kMediaEventEnded = 19;

// Error codes read after an error event.
constexpr int32_t kMediaErrNone = 0;
constexpr int32_t kMediaErrSrcNotSupported = 4;

class MediaEngineNotifyCallback {
 public:
  virtual ~MediaEngineNotifyCallback() = default;
  virtual void OnMediaEngineEvent(int32_t event) = 0;
};

class MediaEngineWorker;

class MediaEngine {
 public:
  // Starts the worker thread; events go to the callback, which must outlive
  // the engine.
  explicit MediaEngine(MediaEngineNotifyCallback* callback);
  // Shutdown, when it was not called.
  ~MediaEngine();
  MediaEngine(const MediaEngine&) = delete;
  MediaEngine& operator=(const MediaEngine&) = delete;

  // A new file (a path in the runner's form; copied): what played stops, then
  // load start, and can play or error, follow on the worker.
  void SetSource(const char* path);
  // Starts (or resumes) the loaded file: the play event follows. Asked before
  // the file can play, it plays as soon as it can.
  void Play();
  // Stops the sound where it is; a later Play resumes there.
  void Pause();
  void SetLoop(bool loop);
  void SetMuted(bool muted);
  void SetVolume(float volume);
  // The code of the last error event (kMediaErrNone when none).
  int32_t GetError() const;
  // Stops the worker and releases the file and the OpenAL objects; the
  // mixer's context must still be current. Later calls do nothing.
  void Shutdown();

 private:
  MediaEngineWorker* m_pWorker;
};
