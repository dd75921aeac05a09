// The phone's display builtins: GUI-layer size, orientation lock, focus and
// the application-surface settings, registered in their groups of
// Function_Kivo_Register.
#pragma once

#include <cstdint>

// 1 while the display shows a portrait orientation, else 0.
int32_t Display_GetOrientationFlag();

// display_set_gui_size, display_set_gui_maximise, display_get_gui_width,
// display_get_gui_height.
void Function_GUISize_Register();
// window_has_focus.
void Function_Focus_Register();
// os_lock_orientation.
void Function_OrientationLock_Register();
// application_surface_enable, _is_enabled, _draw_enable, application_get_position.
void Function_ApplicationSurface_Register();
