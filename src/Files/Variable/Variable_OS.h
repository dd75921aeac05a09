// The operating-system variables: which platform and device the game runs
// on, the system's version, and the browser (none here) with its size.
#pragma once

#include <cstdint>

// The platform number (kOSWinPhone).
int32_t OS_GetType();

// Registers the six read-only OS variables, last of the builtin variables:
// os_type, os_device, os_version, os_browser, browser_width, browser_height.
void InitOSVariables();
