// The audio system's developer view over the game: a row per playing OpenAL
// source with a bar per queued buffer showing where playback stands (overlay
// bit 16), or the Ogg player's sync-group view (bit 32). Drawn at the end of
// the frame after the overlay's own bars.
#include <AL/al.h>

#include "Files/Graphics/Graphics_DebugOverlay.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Base/RunState.h"
#include "Files/Base/CommandLine.h"
#include "Files/Base/RealToInt.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"

namespace {

constexpr uint32_t kWhite = 0xffffffff;  // red in the low byte
constexpr uint32_t kRed = 0xff0000ff;
constexpr uint32_t kShadow = 0xff000000;

}  // namespace

// Replaces the whole flag word, so switching this view on or off also clears the other overlay
// bits.
void Audio_SetDebug(bool on) { g_CommandLine.debugOverlayFlags = on ? kOverlayAudio : 0; }

// Group -1 switches the view off. As in Audio_SetDebug the whole flag word is replaced, so the two
// views exclude each other when set this way.
void Audio_SetSyncGroupDebug(int32_t group) {
  g_CommandLine.debugOverlayFlags = group == -1 ? 0 : kOverlaySyncGroup;
  g_OggAudio.SetDebugGroup(group);
}

void Audio_DrawDebug() {
  if (g_Audio.pSources == nullptr) return;
  // Columns wide enough for eight-, five- and three-character numbers.
  const float w3 = static_cast<float>(DebugOverlay_Text_Width("MMM", 3));
  const float w5 = static_cast<float>(DebugOverlay_Text_Width("MMMMM", 5));
  const float w8 = static_cast<float>(DebugOverlay_Text_Width("MMMMMMMM", 8));
  // Each column starts where the widths before it end. With w8 = 80, w5 = 50 and w3 = 30 the
  // columns start at 10, 90, 170, 200, 230 and 280, and the bars at 360.
  const float c1 = 10.0f, c2 = w8 + 10.0f, c3 = 2.0f * w8 + 10.0f, c4 = 2.0f * w8 + w3 + 10.0f;
  const float c5 = 2.0f * w8 + 2.0f * w3 + 10.0f, c6 = 2.0f * w8 + 2.0f * w3 + w5 + 10.0f;
  const float barsX = 3.0f * w8 + 2.0f * w3 + w5 + 10.0f;
  const float line = g_Overlay.lineHeight;
  const uint32_t white = Audio_OverlayColour(kWhite), red = Audio_OverlayColour(kRed), shadow = Audio_OverlayColour(kShadow);
  float y = 100.0f;
  for (int32_t i = 0; i < g_Audio.channelCount; i++) {
    const ALuint source = g_Audio.pSources[i];
    if (Audio_SourceState(source) != AL_PLAYING) continue;
    // These starting values stand when a query fails and writes nothing; a size left at 0
    // suppresses the position marker, and with it the division by size.
    ALint queued = 0, processed = 0, buffer = -1, size = 0, offset = 0, bits = 16, channels = 1;
    ALfloat gain = 0.0f;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    alGetSourcei(source, AL_BUFFER, &buffer);
    alGetBufferi(static_cast<ALuint>(buffer), AL_SIZE, &size);
    alGetSourcef(source, AL_GAIN, &gain);
    DebugOverlay_Printf(c1, y, shadow, white, "%d", static_cast<int32_t>(source));
    DebugOverlay_Printf(c2, y, shadow, white, "%d", buffer);
    DebugOverlay_Printf(c3, y, shadow, white, "%d", processed);
    DebugOverlay_Printf(c4, y, shadow, white, "%d", queued);
    // The gain is shown as a whole number in 65536ths, so 0.5 reads 32768.
    DebugOverlay_Printf(c5, y, shadow, white, "%d", Real_QuantityToInt32(double(gain) * 65536.0));
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    alGetBufferi(static_cast<ALuint>(buffer), AL_BITS, &bits);
    alGetBufferi(static_cast<ALuint>(buffer), AL_CHANNELS, &channels);
    // Clears an error the queries may have raised, so that the next check elsewhere does not
    // report it as its own.
    alGetError();
    DebugOverlay_Printf(c6, y, shadow, white, "%08x", static_cast<uint32_t>(offset));
    for (ALint j = 0; j < queued; j++) {
      const float x = barsX + 105.0f * static_cast<float>(j);
      DebugOverlay_Fill_Rect(white, x, y, 100.0f, line);
      DebugOverlay_Printf(x + 40.0f, y, shadow, red, "%d", static_cast<int32_t>(j));
      if (j == 0 && size > 0) {
        // The bar is 100 units wide, so the percentage played is also the marker's distance from
        // its left edge: offset 11025 in 88200 bytes of 16-bit mono gives 25. The product is
        // 64-bit because offset * 100 alone passes the 32-bit range above 21474836 samples.
        const float at = static_cast<float>(static_cast<int64_t>(offset) * 100 * (bits / 8) * channels / size);
        DebugOverlay_Fill_Rect(red, x + at, y, 1.0f, line);
      }
    }
    // Only playing sources reach this, so the rows close up without gaps.
    y += line;
  }
}

void Audio_DrawOverlay() {
  const int32_t flags = g_CommandLine.debugOverlayFlags;
  if ((flags & (kOverlayAudio | kOverlaySyncGroup)) == 0 || !g_Audio.on || g_RunState.debuggerPaused != 0 ||
      !GR_D3D_Ready())
    return;
  // Every early return lies above this call, so the state set up here is always given back by the
  // restore below.
  DebugOverlay_Setup_State();
  if ((flags & kOverlayAudio) != 0) Audio_DrawDebug();
  if ((flags & kOverlaySyncGroup) != 0) g_OggAudio.DrawSyncGroupDebug();
  DebugOverlay_Restore_State();
}
