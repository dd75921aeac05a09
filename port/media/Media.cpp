/*
 * Plays one music file at a time, with a worker thread that decodes it and feeds an OpenAL source.
 * The public calls store a request under m_Lock and wake the worker; the loop flag alone is a bare
 * atomic. Run copies the requests, clears their flags, drops the lock and only then opens, starts,
 * pauses or refills. Sound goes from the decoder into m_Scratch, from there into a free buffer,
 * and on to the source's queue; played buffers return to the free list. The file, decoder and
 * OpenAL fields have no lock: they belong to the worker until Shutdown has joined it.
 */
#include "port/media/Media.h"

#include <AL/al.h>
#include <mpg123.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "port/os/OS.h"

namespace {

// The queue on the engine's source: enough decoded sound ahead of the mixer
// that a frame-stepped endpoint, which may mix faster than real time, does
// not run dry between two refills.
constexpr int kQueueBuffers = 8;
// Holds 4096 stereo 16-bit frames, about 93 ms at 44100 Hz, so the eight buffers together hold
// about 0.74 s.
constexpr size_t kBufferBytes = 16384;
// How often a playing worker looks at its queue.
constexpr auto kRefillWait = std::chrono::milliseconds(2);

// libmpg123 is set up once for the process.
std::once_flag s_Mpg123Once;
// Written inside the call_once that each constructor passes before it starts its thread, so the
// worker can read it without a lock.
bool s_Mpg123Ready = false;

}  // namespace

class MediaEngineWorker {
 public:
  // The thread starts in the body, not in the initialiser list: m_Thread is declared before the
  // lock and the flags, which must exist when Run begins.
  explicit MediaEngineWorker(MediaEngineNotifyCallback* callback) : m_pCallback(callback) {
    std::call_once(s_Mpg123Once, [] { s_Mpg123Ready = mpg123_init() == MPG123_OK; });
    m_Thread = std::thread([this] { Run(); });
  }

  void Shutdown() {
    {
      std::lock_guard<std::mutex> lock(m_Lock);
      // A second call, such as the destructor's after an explicit Shutdown, ends here.
      if (m_Quit) return;
      m_Quit = true;
    }
    m_Wake.notify_all();
    // Once the join returns, the worker's own fields may be used from this thread.
    if (m_Thread.joinable()) m_Thread.join();
    CloseFile();
    ReleaseAL();
  }

  // Only the latest path is kept, so of two quick calls the first may never be opened. A play
  // asked for the old file is dropped, while one asked after this call stands. A null path becomes
  // an empty one, which OS_OpenFile refuses, so it ends in the error event.
  void SetSource(const char* path) {
    {
      std::lock_guard<std::mutex> lock(m_Lock);
      m_PendingPath = path != nullptr ? path : "";
      m_NewSource = true;
      m_PlayAsked = false;
    }
    m_Wake.notify_all();
  }

  void SetPlay(bool play) {
    {
      std::lock_guard<std::mutex> lock(m_Lock);
      m_PlayAsked = play;
      m_PlayChanged = true;
    }
    m_Wake.notify_all();
  }

  // Needs no wake: Decode reads the flag only when it reaches the end of the file.
  void SetLoop(bool loop) { m_Loop = loop; }
  void SetMuted(bool muted) {
    ChangeGain([&] { m_Muted = muted; });
  }
  void SetVolume(float volume) {
    ChangeGain([&] { m_Volume = volume; });
  }

  std::atomic<int32_t> m_Error{kMediaErrNone};

 private:
  // Mute and volume are stored apart and joined into one gain by Run, so unmuting brings back the
  // last volume.
  template <typename F>
  void ChangeGain(F&& change) {
    {
      std::lock_guard<std::mutex> lock(m_Lock);
      change();
      m_GainChanged = true;
    }
    m_Wake.notify_all();
  }

  void Raise(int32_t event) {
    if (m_pCallback != nullptr) m_pCallback->OnMediaEngineEvent(event);
  }

  void Run() {
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;) {
      // While playing, each wake or timeout leads to a refill. When idle, the predicate catches
      // requests made before the wait began, so none is lost.
      if (m_Playing)
        m_Wake.wait_for(lock, kRefillWait);
      else
        m_Wake.wait(lock, [this] { return m_Quit || m_NewSource || m_PlayChanged || m_GainChanged; });
      if (m_Quit) return;
      const bool newSource = m_NewSource;
      const std::string path = m_PendingPath;
      const bool playChanged = m_PlayChanged;
      const bool play = m_PlayAsked;
      const bool gainChanged = m_GainChanged;
      const float gain = m_Muted ? 0.0f : m_Volume;
      // Cleared under the same lock as the copies were taken: a request that arrives during the
      // work below sets its flag again and is handled on the next pass.
      m_NewSource = m_PlayChanged = m_GainChanged = false;
      lock.unlock();
      // Comes before the gain and play steps, since the first Open creates the source they use.
      if (newSource) Open(path);
      if (gainChanged && m_Source != 0) alSourcef(m_Source, AL_GAIN, gain);
      if (playChanged || newSource) {
        if (play && m_pHandle != nullptr && !m_Playing) Start(gain);
        if (!play && m_Playing) {
          // The queue and the decoder keep their place, so a later Start goes on from here.
          alSourcePause(m_Source);
          m_Playing = false;
        }
      }
      if (m_Playing) Refill();
      lock.lock();
    }
  }

  // A new file: the old one stops; load start; then can play or error.
  void Open(const std::string& path) {
    CloseFile();
    Raise(kMediaEventLoadStart);
    m_Error = kMediaErrNone;
    if (!EnsureAL() || !s_Mpg123Ready || !OpenFile(path)) {
      CloseFile();
      // Set before the event, so that a handler calling GetError sees the code.
      m_Error = kMediaErrSrcNotSupported;
      Raise(kMediaEventError);
      return;
    }
    Raise(kMediaEventCanPlay);
  }

  // May fail with the file or the decoder already open; Open then calls CloseFile to release them.
  bool OpenFile(const std::string& path) {
    m_pFile = OS_OpenFile(path.c_str(), "rb");
    if (m_pFile == nullptr) return false;
    int error = MPG123_OK;
    m_pHandle = mpg123_new(nullptr, &error);
    if (m_pHandle == nullptr) return false;
    mpg123_param(m_pHandle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // The decoder only borrows the descriptor: m_pFile still owns it and must stay open as long as
    // the handle.
    if (mpg123_open_fd(m_pHandle, fileno(m_pFile)) != MPG123_OK) return false;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(m_pHandle, &rate, &channels, &encoding) != MPG123_OK) return false;
    if (rate <= 0 || (channels != 1 && channels != 2)) return false;
    // Signed 16-bit samples at the file's own rate and channel count.
    mpg123_format_none(m_pHandle);
    if (mpg123_format(m_pHandle, rate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK) return false;
    m_Rate = static_cast<ALsizei>(rate);
    m_Format = channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    // A file whose first frame does not decode is not music.
    size_t done = 0;
    const int first = mpg123_read(m_pHandle, m_Scratch.data(), m_Scratch.size(), &done);
    if ((first != MPG123_OK && first != MPG123_DONE && first != MPG123_NEW_FORMAT) || done == 0) return false;
    // These bytes wait in m_Scratch until the first Decode hands them out, so nothing may write
    // there in between.
    m_FirstBytes = done;
    return true;
  }

  void CloseFile() {
    if (m_Source != 0) {
      alSourceStop(m_Source);
      // Detaches the whole queue, which needs a stopped source. All eight buffers are then free
      // again, so the list is rebuilt and not added to.
      alSourcei(m_Source, AL_BUFFER, 0);
      m_Free.assign(m_Buffers, m_Buffers + kQueueBuffers);
    }
    m_Playing = false;
    m_Ended = false;
    m_FirstBytes = 0;
    if (m_pHandle != nullptr) {
      mpg123_close(m_pHandle);
      mpg123_delete(m_pHandle);
      m_pHandle = nullptr;
    }
    if (m_pFile != nullptr) {
      std::fclose(m_pFile);
      m_pFile = nullptr;
    }
  }

  bool EnsureAL() {
    if (m_Source != 0) return true;
    // Clears any older error, so the checks below tell only of these calls.
    alGetError();
    alGenBuffers(kQueueBuffers, m_Buffers);
    if (alGetError() != AL_NO_ERROR) return false;
    alGenSources(1, &m_Source);
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(kQueueBuffers, m_Buffers);
      m_Source = 0;
      return false;
    }
    m_Free.assign(m_Buffers, m_Buffers + kQueueBuffers);
    return true;
  }

  void ReleaseAL() {
    if (m_Source == 0) return;
    alSourceStop(m_Source);
    alSourcei(m_Source, AL_BUFFER, 0);
    // The source goes first, because OpenAL does not delete a buffer that is still attached to
    // one.
    alDeleteSources(1, &m_Source);
    alDeleteBuffers(kQueueBuffers, m_Buffers);
    m_Source = 0;
  }

  void Start(float gain) {
    alSourcef(m_Source, AL_GAIN, gain);
    // Set before Refill, which may clear it again. The play event also goes first, so that an
    // ended event raised by Refill follows it.
    m_Playing = true;
    Raise(kMediaEventPlay);
    Refill();
    alSourcePlay(m_Source);
  }

  // Decodes the next buffer's worth; 0 bytes at the end of a file that does
  // not loop (a looping file starts again).
  size_t Decode() {
    if (m_FirstBytes != 0) {
      const size_t n = m_FirstBytes;
      m_FirstBytes = 0;
      return n;
    }
    // The second attempt is for a read that gave only a format change, or for the first read after
    // a loop's seek. The limit keeps a file that yields no sound from spinning here for ever.
    for (int attempt = 0; attempt < 2; attempt++) {
      size_t done = 0;
      const int result = mpg123_read(m_pHandle, m_Scratch.data(), m_Scratch.size(), &done);
      // Bytes count before the result: a last short chunk is returned first, and the end shows on
      // the next call.
      if (done > 0) return done;
      if (result == MPG123_NEW_FORMAT) continue;
      if (result != MPG123_DONE && result != MPG123_OK) return 0;
      if (!m_Loop || mpg123_seek(m_pHandle, 0, SEEK_SET) < 0) return 0;
    }
    return 0;
  }

  void Refill() {
    ALint processed = 0;
    alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(m_Source, 1, &buffer);
      m_Free.push_back(buffer);
    }
    while (!m_Free.empty() && !m_Ended) {
      const size_t bytes = Decode();
      if (bytes == 0) {
        // Nothing is left to decode, but queued buffers may still be sounding; the ended event
        // waits until the queue is empty.
        m_Ended = true;
        break;
      }
      const ALuint buffer = m_Free.back();
      m_Free.pop_back();
      // OpenAL copies the samples, so m_Scratch can be reused at once.
      alBufferData(buffer, m_Format, m_Scratch.data(), static_cast<ALsizei>(bytes), m_Rate);
      alSourceQueueBuffers(m_Source, 1, &buffer);
    }
    ALint state = AL_STOPPED, queued = 0;
    alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
    alGetSourcei(m_Source, AL_BUFFERS_QUEUED, &queued);
    if (state != AL_PLAYING && queued > 0) {
      // The mixer ran through the queue before it was refilled: go on.
      alSourcePlay(m_Source);
    } else if (state != AL_PLAYING && m_Ended) {
      m_Playing = false;
      Raise(kMediaEventEnded);
    }
  }

  MediaEngineNotifyCallback* const m_pCallback;
  std::thread m_Thread;

  // Asked of the worker, under the lock.
  std::mutex m_Lock;
  std::condition_variable m_Wake;
  bool m_Quit = false;
  bool m_NewSource = false;
  std::string m_PendingPath;
  bool m_PlayAsked = false;
  bool m_PlayChanged = false;
  bool m_GainChanged = false;
  bool m_Muted = false;
  float m_Volume = 1.0f;
  std::atomic<bool> m_Loop{false};

  // The worker's own.
  FILE* m_pFile = nullptr;
  mpg123_handle* m_pHandle = nullptr;
  ALuint m_Source = 0;
  ALuint m_Buffers[kQueueBuffers] = {};
  // Buffers not in the source's queue, ready to be filled.
  std::vector<ALuint> m_Free;
  std::vector<unsigned char> m_Scratch = std::vector<unsigned char>(kBufferBytes);
  size_t m_FirstBytes = 0;
  ALsizei m_Rate = 44100;
  ALenum m_Format = AL_FORMAT_STEREO16;
  bool m_Playing = false;
  bool m_Ended = false;
};

MediaEngine::MediaEngine(MediaEngineNotifyCallback* callback) : m_pWorker(new MediaEngineWorker(callback)) {}

MediaEngine::~MediaEngine() {
  // Joins the thread before the delete; destroying a std::thread that is still joinable ends the
  // process.
  Shutdown();
  delete m_pWorker;
}

void MediaEngine::SetSource(const char* path) { m_pWorker->SetSource(path); }
void MediaEngine::Play() { m_pWorker->SetPlay(true); }
void MediaEngine::Pause() { m_pWorker->SetPlay(false); }
void MediaEngine::SetLoop(bool loop) { m_pWorker->SetLoop(loop); }
void MediaEngine::SetMuted(bool muted) { m_pWorker->SetMuted(muted); }
void MediaEngine::SetVolume(float volume) { m_pWorker->SetVolume(volume); }
int32_t MediaEngine::GetError() const { return m_pWorker->m_Error.load(); }
void MediaEngine::Shutdown() { m_pWorker->Shutdown(); }
