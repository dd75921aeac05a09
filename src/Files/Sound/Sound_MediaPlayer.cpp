// The music player over the media engine. The engine reports on its worker
// thread: load start, can play (then the player plays unless the user's own
// music plays or it was stopped), play (the stored flags are applied again),
// ended and error.
#include "Files/Sound/Sound_MediaPlayer.h"

#include "Files/Base/Console.h"
#include "Files/Base/LoadSave.h"
#include "Files/Host/HostInterface.h"

namespace {

MediaEngineAudioPlayer* s_pPlayer = nullptr;

// Asked on the engine's thread: a failed question counts as no other music,
// so nothing is thrown across threads.
bool OtherMusicPlaying() {
  try {
    return Host_IsOtherMusicPlaying();
  } catch (const Scallenwick::PlatformException&) {
    return false;
  }
}

}  // namespace

MediaEngineAudioPlayer::~MediaEngineAudioPlayer() {
  if (m_pMediaEngine == nullptr) return;
  m_pMediaEngine->Shutdown();
  delete m_pMediaEngine;
  m_pMediaEngine = nullptr;
}

void MediaEngineAudioPlayer::Initialise() {
  m_pMediaEngine = new MediaEngine(this);
  m_Loaded = 0;
  m_Volume = 1.0f;
  m_Muted = 0;
  m_Loop = 0;
}

void MediaEngineAudioPlayer::SetSourceUtf8(const char* path) {
  if (m_pMediaEngine == nullptr) return;
  m_State = 0;
  m_pMediaEngine->SetSource(path);
  m_Playing = 1;
}

void MediaEngineAudioPlayer::SetLoop(bool loop) {
  if (m_pMediaEngine == nullptr) return;
  m_pMediaEngine->SetLoop(loop);
  m_Loop = loop ? 1 : 0;
}

void MediaEngineAudioPlayer::SetMuted(bool muted) {
  if (m_pMediaEngine == nullptr) return;
  m_pMediaEngine->SetMuted(muted);
  m_Muted = muted ? 1 : 0;
}

void MediaEngineAudioPlayer::SetVolume(float volume) {
  if (m_pMediaEngine == nullptr) return;
  m_pMediaEngine->SetVolume(volume);
  m_Volume = volume;
}

void MediaEngineAudioPlayer::Stop() {
  if (m_Loaded != 0 && m_pMediaEngine != nullptr) m_pMediaEngine->Pause();
  m_State = 2;
  m_Playing = 0;
}

void MediaEngineAudioPlayer::PlayIfAllowed() {
  if (m_pMediaEngine == nullptr || m_Loaded == 0) return;
  if (OtherMusicPlaying()) {
    if (m_State == 1) Stop();
    return;
  }
  m_pMediaEngine->Play();
  m_State = 1;
}

void MediaEngineAudioPlayer::OnMediaEngineEvent(int32_t event) {
  switch (event) {
    case kMediaEventLoadStart:
      m_Loaded = 0;
      break;
    case kMediaEventError:
      // The error is read and dropped: a file that does not decode stays
      // silent.
      if (m_pMediaEngine != nullptr) (void)m_pMediaEngine->GetError();
      break;
    case kMediaEventPlay:
      if (m_pMediaEngine != nullptr) {
        m_pMediaEngine->SetMuted(m_Muted != 0);
        m_pMediaEngine->SetLoop(m_Loop != 0);
        m_pMediaEngine->SetVolume(m_Volume);
      }
      break;
    case kMediaEventCanPlay:
      m_Loaded = 1;
      if (m_State != 2) PlayIfAllowed();
      break;
    case kMediaEventEnded:
      if (m_Loop == 0) m_Playing = 0;
      break;
    default:
      break;
  }
}

void MediaPlayer_Create() {
  if (s_pPlayer != nullptr) return;
  s_pPlayer = new MediaEngineAudioPlayer();
  s_pPlayer->Initialise();
}

void MediaPlayer_Destroy() {
  delete s_pPlayer;
  s_pPlayer = nullptr;
}

void MediaPlayer_PlayFile(const char* fileName, bool loop) {
  if (s_pPlayer == nullptr) return;
  if (s_pPlayer->m_Playing != 0) s_pPlayer->Stop();
  // Music comes from the installed folder only.
  char path[1024];
  LoadSave_BundlePath(fileName, path, sizeof path);
  s_pPlayer->SetSourceUtf8(path);
  s_pPlayer->SetLoop(loop);
}

void MediaPlayer_Stop() {
  if (s_pPlayer != nullptr && s_pPlayer->m_Playing != 0) s_pPlayer->Stop();
}

void MediaPlayer_SetVolume(float volume) {
  if (s_pPlayer != nullptr) s_pPlayer->SetVolume(volume);
}

int MediaPlayer_IsPlaying() { return s_pPlayer != nullptr ? s_pPlayer->m_Playing.load() : 0; }

MediaEngineAudioPlayer* MediaPlayer_Get() { return s_pPlayer; }
