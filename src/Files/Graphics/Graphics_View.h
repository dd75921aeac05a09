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

struct GR_IntRect {
  int32_t left, top, right, bottom;
};

struct GR_3D_ProjectionStateRecord {
  uint8_t orthographic;
  float znear;
  float zfar;
};

// The 2-D view's state.
struct ViewState {
  GR_ViewParameters parameters = {};
  GR_IntRect rect = {};
  // min x, min y, max x, max y of the view rectangle in world coordinates,
  // valid while g_Device.worldBoundsValid is set.
  GR_IntRect worldBounds = {};
  // +1 or -1, set by the 3-D projection routines.
  float projectionVerticalSign = 1.0f;
  // 3-D drawing (Graphics_3D.h): the drawing depth of 2-D drawing and the top
  // of the world-matrix stack (-1: empty).
  float drawingDepth = 0.0f;
  int32_t worldStackTop = -1;
  uint8_t orthographic = 0;
};
extern ViewState g_View;

// The projection in force, read by the view setup and the debug overlay.
extern GR_3D_ProjectionStateRecord GR_3D_ProjectionState;

void GR_View_Set_2D(float x, float y, float w, float h, float angle);
void GR_View_Compute_Bounds(float x, float y, float w, float h, float angle);
const GR_IntRect& GR_View_Get_World_Bounds();
// The world rectangle is worked out again at its next use (after a change of
// the world matrix or the view).
void GR_View_Invalidate_Bounds();
int Matrix_Inverse(float* m);
void GR_D3D_Set_Viewport(int x, int y, int w, int h);
void GR_D3D_Set_Window_Size(int w, int h);
void GR_D3D_Get_Window_Size(int* w, int* h);
// The default view: the whole display as a 2-D room rectangle.
void GR_D3D_Set_Default_View();
// The screen is read in the pixels of the game's picture (the application
// surface, at its own size), wherever the window shows it: each picture pixel
// is the window pixel that shows its middle.
// A block of w x h 32-bit pixels of the picture's rectangle (the caller frees
// it), or null when the rectangle leaves the picture or cannot be read.
uint8_t* GR_Screen_Read_Picture(int x, int y, int w, int h);
// Game code reads the screen by game position, the way draw_getpixel does:
// a room position seen through view region `view` (and the port scales onto
// the picture), or on the GUI layer while it is drawn a GUI position.
// The window pixel showing the position, or false when the picture (the
// window, on the GUI layer) shows none there.
bool GR_Screen_Window_Pixel_Of(int32_t view, float x, float y, int32_t* wx, int32_t* wy);
// A block of w x h 32-bit pixels (the caller frees it): pixel (c, r) is what
// GR_Screen_Window_Pixel_Of finds for position (x + c, y + r), transparent
// black where nothing shows it; null when nothing of it can be read.
uint8_t* GR_Screen_Read_Game(int32_t view, int x, int y, int w, int h);
// A new 32-bit bitmap holding the rectangle of game positions (the caller
// owns it), cut to the current view's size; null when that leaves nothing.
class TBitmap;
TBitmap* GR_Screen_Copy_To_Bitmap(int32_t view, int x, int y, int w, int h);
// The colour of one window pixel, or 0.
uint32_t GR_Screen_Get_Window_Pixel(int x, int y);
// The colour (red low, alpha high) of the screen at a game position
// (GR_Screen_Window_Pixel_Of), or 0.
uint32_t GR_Screen_Get_Pixel(int32_t view, float x, float y);
