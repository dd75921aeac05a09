// What game code asks of the platform: which one it is, the game's
// configuration, the timer, the user's language and region, the display
// density and device number (answered by the host), the one-step pause notice
// and the release-mode switch; and the platform's constants.
#pragma once

#include <cstdint>

// The timer-to-display-density group, without the GUI size.
void Function_OSQueries_Register();
// os_is_paused (Kivo_OSPauseEvent).
void Function_Pause_Register();
// tql_release_mode.
void Function_ReleaseMode_Register();
// Re-binds ds_grid_get, ds_grid_set and the vertex builders to their
// checking routines (checked) or to their fast ones (release mode).
void SetReleaseMode(bool checked);
