// The host-service builtins, group by group in the system's order. Groups
// whose areas are not built yet join at their places as they arrive.
#include "Files/Function/Function_Kivo.h"

#include "Files/Function/Function_GUI.h"
#include "Files/Function/Function_Touch.h"

void InitKivoFunctions() {
  Kivo_RegisterVirtualKeys();
  // Timer, platform, device, configuration and display density, then the GUI size.
  Kivo_RegisterGUISize();
  Kivo_RegisterGUIPointer();
  // Mouse, touch, tilt and keypad.
  Kivo_RegisterPointer();
  // Pause and focus.
  Kivo_RegisterFocus();
  // Network state, power saving and the orientation lock.
  Kivo_RegisterOrientationLock();
  // Release mode and the application surface.
  Kivo_RegisterApplicationSurface();
}
