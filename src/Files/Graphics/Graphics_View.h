// 2-D view set-up: a room rectangle (position, size, rotation) becomes the view
// and projection matrices; the world rectangle it covers lets sprite drawing
// skip what lies outside. Also the drawing-area size, the viewport and reading
// single pixels of the screen back.
#pragma once

#include <cstdint>

struct GR_ViewParameters {
  float x, y, w, h, angle;
};
extern GR_ViewParameters g_ViewParameters;

struct GR_IntRect {
  int32_t left, top, right, bottom;
};
extern GR_IntRect g_ViewRect;
// min x, min y, max x, max y of the view rectangle in world coordinates.
extern GR_IntRect g_WorldBounds;
extern uint8_t g_WorldBoundsValid;

// The drawing area (window) size, at most the display size.
extern int32_t g_DrawingAreaWidth;
extern int32_t g_DrawingAreaHeight;

// +1 or -1, set by the 3-D projection routines.
extern float g_ProjectionVerticalSign;

void GR_View_Set_2D(float x, float y, float w, float h, float angle);
void GR_View_Compute_Bounds(float x, float y, float w, float h, float angle);
void GR_View_Invalidate_Bounds();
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
