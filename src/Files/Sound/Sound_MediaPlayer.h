// The music player of the older sound system: one player for the life of the
// audio system, over the media engine (port/media). Before it plays it asks
// the host whether the user's own music plays; then the game's music stays
// silent. Engine events arrive on the engine's worker thread, so the flags
// both threads touch are atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "port/media/Media.h"

class MediaEngineAudioPlayer : public MediaEngineNotifyCallback {
 public:
  MediaEngine* m_pMediaEngine = nullptr;  // owned
  std::atomic<uint8_t> m_Playing{0};
  std::atomic<uint8_t> m_Loaded{0};
  std::atomic<int32_t> m_State{0};  // 0 a new source, 1 play was called, 2 stopped
  std::atomic<uint8_t> m_Muted{0};
  std::atomic<uint8_t> m_Loop{0};
  std::atomic<float> m_Volume{1.0f};

  ~MediaEngineAudioPlayer() override;
  void Initialise();
  void SetSourceUtf8(const char* path);
  void SetLoop(bool loop);
  void SetMuted(bool muted);
  void SetVolume(float volume);
  void Stop();
  void PlayIfAllowed();
  void OnMediaEngineEvent(int32_t event) override;
};

void MediaPlayer_Create();
void MediaPlayer_Destroy();
// Plays the file of that name from the installed folder.
void MediaPlayer_PlayFile(const char* fileName, bool loop);
void MediaPlayer_Stop();
void MediaPlayer_SetVolume(float volume);
int MediaPlayer_IsPlaying();
// The player (none before MediaPlayer_Create), for tests.
MediaEngineAudioPlayer* MediaPlayer_Get();
