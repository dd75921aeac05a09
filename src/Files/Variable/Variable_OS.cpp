/*
 * Registers the platform, device, version and browser variables and supplies their getters. Each
 * getter ignores the instance and asks the host or the window at the time of the read, except for
 * the fixed platform and browser numbers.
 */
#include "Files/Variable/Variable_OS.h"

#include "Files/Code/Variable_BuiltIn.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Host/HostInterface.h"

namespace {

// "Not a browser".
constexpr double kNotABrowser = -1;

int GetOSType(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, OS_GetType()); }
int GetOSDevice(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, Host_GetDeviceType()); }
int GetOSVersion(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, Host_GetOSVersion()); }
int GetOSBrowser(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, kNotABrowser); }
// The browser size is the game window's size, although os_browser reports -1.
int GetBrowserWidth(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, GR_Window_Get_Width()); }
int GetBrowserHeight(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, GR_Window_Get_Height()); }

}  // namespace

int32_t OS_GetType() { return kOSWinPhone; }

void InitOSVariables() {
  // The null setter marks the name as read-only. These calls run after both tables of
  // Variable_Register.cpp, so their order continues that numbering.
  Variable_AddBuiltin("os_type", GetOSType, nullptr);
  Variable_AddBuiltin("os_device", GetOSDevice, nullptr);
  Variable_AddBuiltin("os_version", GetOSVersion, nullptr);
  Variable_AddBuiltin("os_browser", GetOSBrowser, nullptr);
  Variable_AddBuiltin("browser_width", GetBrowserWidth, nullptr);
  Variable_AddBuiltin("browser_height", GetBrowserHeight, nullptr);
}
