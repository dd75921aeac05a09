// Window points in the current room's coordinates: through the room's
// visible screen views (highest index first), else scaled from the drawing
// area to the room's size.
#pragma once

#include <cstdint>

void GR_Window_To_Room(int32_t wx, int32_t wy, int32_t* x, int32_t* y);
// Pointer devices 0..9 in room coordinates through the views (0 above 9).
int32_t GR_Window_Views_Mouse_Get_X(int32_t device);
int32_t GR_Window_Views_Mouse_Get_Y(int32_t device);
