// The host services: the pause notice and the orientation lock are kept; until
// the rest is built there are no host-service builtins, no achievement queue
// and no queued script call.
#include "Files/Function/Kivo_Functions.h"

#include <atomic>
#include <cstdint>

#include "Files/Graphics_API/WinMetro/D3DDeviceM.h"
#include "Scallenwick/Scallenwick_State.h"

namespace {
std::atomic<bool> g_PauseEvent{false};
}  // namespace

void InitKivoFunctions() {}
void Kivo_FrameUpdate() {}
void RunQueuedScriptCalls() {}
void AchievementCache_SaveAtExit() {}

void OS_NotifyPause() { g_PauseEvent.store(true); }
bool OS_TakePauseEvent() { return g_PauseEvent.exchange(false); }

void Display_SetOrientationLock(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped) {
  int32_t mask = (landscape ? 1 : 0) | (landscapeFlipped ? 2 : 0) | (portrait ? 4 : 0) | (portraitFlipped ? 8 : 0);
  if (mask == 0) mask = 15;
  g_AllowedOrientations = mask;
  // Landscape without portrait: the display turns to landscape now and the
  // automatic choice waits 30 frames.
  if ((mask & 1) != 0 && (mask & 4) == 0) {
    g_OrientationHold = 30;
    g_DisplayOrientationFlags.store(1);
    g_DisplayOrientation = 1;
  }
}
