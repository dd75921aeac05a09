// The pointer in the window's terms: pointer device 0 in window pixels and
// through a view's region into the room, and a release of it as a tap on the
// debug overlay's panel. The window's geometry and the view regions are the
// drawing's (Graphics_Window.h); the pointer is the input's.
#pragma once

#include <cstdint>

// Pointer device 0 in window pixels.
int32_t GR_Window_Mouse_Get_X();
int32_t GR_Window_Mouse_Get_Y();
// Pointer device 0 through one view's region; an unused view gives the
// letterbox's right and bottom edges.
int32_t GR_Window_View_Mouse_Get_X(int32_t view);
int32_t GR_Window_View_Mouse_Get_Y(int32_t view);

// On a release of pointer button 1 on device 0: the pointer scaled to the
// game area (the room, or its first view's port; 0 x 0 without a room), then
// DebugOverlay_Tap. The frame driver calls it before DebugOverlay_Draw.
void DebugOverlay_Handle_Input(float areaWidth, float areaHeight);
