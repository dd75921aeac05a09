// The audio system's developer view over the game: a row per playing OpenAL
// source with a bar per queued buffer showing where playback stands (overlay
// bit 16), or the Ogg player's sync-group view (bit 32). Drawn at the end of
// the frame after the overlay's own bars.
#include <AL/al.h>

#include "Files/Graphics/Graphics_DebugOverlay.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"

namespace {

constexpr int32_t kOverlayAudio = 16;
constexpr int32_t kOverlaySyncGroup = 32;
constexpr float kLineHeight = 14.0f;
// Width of one character of the overlay font: the columns leave room for
// eight-, five- and three-character numbers.
constexpr float kCharWidth = 8.0f;

}  // namespace

void Audio_SetDebug(bool on) { g_DebugOverlayFlags = on ? kOverlayAudio : 0; }

void Audio_SetSyncGroupDebug(int32_t group) {
  g_DebugOverlayFlags = group == -1 ? 0 : kOverlaySyncGroup;
  g_OggAudio.SetDebugGroup(group);
}

void Audio_DrawDebug() {
  if (g_pAudioSources == nullptr) return;
  const float w3 = 3 * kCharWidth, w5 = 5 * kCharWidth, w8 = 8 * kCharWidth;
  const float barsX = 3 * w8 + 2 * w3 + w5 + 10;
  float y = 100.0f;
  for (int32_t i = 0; i < g_AudioChannelCount; i++) {
    const ALuint source = g_pAudioSources[i];
    if (Audio_SourceState(source) != AL_PLAYING) continue;
    ALint queued = 0, buffer = -1, size = 0, offset = 0, bits = 16, channels = 1;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source, AL_BUFFER, &buffer);
    alGetBufferi(static_cast<ALuint>(buffer), AL_SIZE, &size);
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    alGetBufferi(static_cast<ALuint>(buffer), AL_BITS, &bits);
    alGetBufferi(static_cast<ALuint>(buffer), AL_CHANNELS, &channels);
    alGetError();
    for (ALint j = 0; j < queued; j++) {
      const float x = barsX + 105.0f * static_cast<float>(j);
      DebugOverlay_Fill_Rect(Audio_OverlayColour(0xffffffff), x, y, 100.0f, kLineHeight);
      if (j == 0 && size > 0) {
        const float at = static_cast<float>(static_cast<int64_t>(offset) * 100 * (bits / 8) * channels / size);
        DebugOverlay_Fill_Rect(Audio_OverlayColour(0xff0000ff), x + at, y, 1.0f, kLineHeight);
      }
    }
    y += kLineHeight;
  }
}

void Audio_DrawOverlay() {
  const int32_t flags = g_DebugOverlayFlags;
  if ((flags & (kOverlayAudio | kOverlaySyncGroup)) == 0 || !g_NewAudioOn || g_RunDebuggerPaused != 0 ||
      !GR_D3D_Ready())
    return;
  GR_View_Set_2D(0.0f, 0.0f, static_cast<float>(g_DisplayWidth), static_cast<float>(g_DisplayHeight), 0.0f);
  if ((flags & kOverlayAudio) != 0) Audio_DrawDebug();
  if ((flags & kOverlaySyncGroup) != 0) g_OggAudio.DrawSyncGroupDebug();
}
