// The phone's display builtins: GUI-layer size, orientation lock, focus and
// the application-surface settings, registered in their groups of
// InitKivoFunctions.
#pragma once

#include <cstdint>

// 1 while the display shows a portrait orientation, else 0.
int32_t Display_GetOrientationFlag();

// display_set_gui_size, display_set_gui_maximise, display_get_gui_width,
// display_get_gui_height.
void Kivo_RegisterGUISize();
// window_has_focus.
void Kivo_RegisterFocus();
// os_lock_orientation.
void Kivo_RegisterOrientationLock();
// application_surface_enable, _is_enabled, _draw_enable, application_get_position.
void Kivo_RegisterApplicationSurface();
