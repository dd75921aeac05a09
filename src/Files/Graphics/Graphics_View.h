// 2-D view set-up: a room rectangle (position, size, rotation) becomes the view
// and projection matrices; the world rectangle it covers lets sprite drawing
// skip what lies outside. Also the drawing-area size, the viewport and reading
// single pixels of the screen back.
#pragma once

#include <cstdint>

// The drawing-area size and the validity of the world-bounds cache are kept
// by the device layer, which changes both itself.
#include "Files/Graphics_API/D3DDevice.h"

struct GR_ViewParameters {
  float x, y, w, h, angle;
};
extern GR_ViewParameters g_ViewParameters;

struct GR_IntRect {
  int32_t left, top, right, bottom;
};
extern GR_IntRect g_ViewRect;
// min x, min y, max x, max y of the view rectangle in world coordinates,
// valid while g_WorldBoundsValid is set.
extern GR_IntRect g_WorldBounds;

// +1 or -1, set by the 3-D projection routines.
extern float g_ProjectionVerticalSign;

void GR_View_Set_2D(float x, float y, float w, float h, float angle);
void GR_View_Compute_Bounds(float x, float y, float w, float h, float angle);
const GR_IntRect& GR_View_Get_World_Bounds();
int Matrix_Inverse(float* m);
void GR_D3D_Set_Viewport(int x, int y, int w, int h);
void GR_D3D_Set_Window_Size(int w, int h);
void GR_D3D_Get_Window_Size(int* w, int* h);
// The default view: the whole display as a 2-D room rectangle.
void GR_D3D_Set_Default_View();
// A new 32-bit bitmap holding a rectangle of the screen at window
// coordinates (the caller owns it), or null when nothing of it can be read.
class TBitmap;
TBitmap* GR_Screen_Copy_To_Bitmap(int x, int y, int w, int h);
// The colour (red low, alpha high) of one screen pixel at window
// coordinates, or 0.
uint32_t GR_Screen_Get_Pixel(int x, int y);
