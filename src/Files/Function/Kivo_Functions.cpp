// The host services: the pause notice, the orientation lock and the OS
// variables are kept, and the input, display and digest groups are
// registered; until the rest is built there are no other host-service
// builtins, no platform constants, no achievement queue and no queued script
// call.
#include "Files/Function/Kivo_Functions.h"

#include <atomic>
#include <cstdint>

#include "Files/Function/Function_Digest.h"
#include "Files/Function/Function_GUI.h"
#include "Files/Function/Function_Touch.h"
#include "Files/Graphics_API/WinMetro/D3DDeviceM.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Scallenwick/HostInterface.h"
#include "Scallenwick/Scallenwick_State.h"

namespace {

std::atomic<bool> g_PauseEvent{false};

// The platform number this runner reports (os_winphone) and "not a browser".
constexpr double kOSType = 7;
constexpr double kNotABrowser = -1;

int GetOSType(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, kOSType); }
int GetOSDevice(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, Host_GetDeviceType()); }
int GetOSVersion(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, Host_GetOSVersion()); }
int GetOSBrowser(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, kNotABrowser); }
int GetBrowserWidth(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, g_DisplayWidth); }
int GetBrowserHeight(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, g_DisplayHeight); }

}  // namespace

// Groups in the system's order; groups whose areas are not built yet join at
// their places as they arrive.
void InitKivoFunctions() {
  Kivo_RegisterVirtualKeys();
  // Timer, platform, device, configuration and display density, then the GUI size.
  Kivo_RegisterGUISize();
  Kivo_RegisterGUIPointer();
  // Mouse, touch, tilt and keypad.
  Kivo_RegisterPointer();
  // Pause and focus.
  Kivo_RegisterFocus();
  Function_Digest_Register();
  // Network state, power saving and the orientation lock.
  Kivo_RegisterOrientationLock();
  // Release mode and the application surface.
  Kivo_RegisterApplicationSurface();
}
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

void InitOSVariables() {
  Variable_AddBuiltin("os_type", GetOSType, nullptr);
  Variable_AddBuiltin("os_device", GetOSDevice, nullptr);
  Variable_AddBuiltin("os_version", GetOSVersion, nullptr);
  Variable_AddBuiltin("os_browser", GetOSBrowser, nullptr);
  Variable_AddBuiltin("browser_width", GetBrowserWidth, nullptr);
  Variable_AddBuiltin("browser_height", GetBrowserHeight, nullptr);
}

void InitPlatformConstants() {}
