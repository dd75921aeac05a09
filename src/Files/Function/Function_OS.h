// What game code asks of the platform: which one it is, the game's
// configuration, the timer, the user's language and region, the display
// density and device number (answered by the host), the one-step pause notice
// and the release-mode switch; and the platform's constants.
#pragma once

#include <cstdint>

// The timer-to-display-density group, without the GUI size.
void Kivo_RegisterOSQueries();
// os_is_paused (Kivo_OSPauseEvent).
void Kivo_RegisterPause();
// tql_release_mode.
void Kivo_RegisterReleaseMode();
// Re-binds ds_grid_get, ds_grid_set and the vertex builders to their
// checking routines (checked) or to their fast ones (release mode).
void SetReleaseMode(bool checked);
