// The device operations the graphics engine and the rest of the runner call:
// the display facts, the five matrix slots, the frames, the device objects
// and their re-creation after device loss, the viewport, clearing,
// presenting the screen target onto the host's surface, reading pixels back
// and the display queries. Nothing here names a device type: the device
// record and its objects are Graphics_API's own (D3DDeviceM.h).
#pragma once

#include <cstdint>

class CTexture;

// True while the host's device is there and its objects exist.
bool GR_D3D_Ready();
// True between the start of a frame and its present.
bool GR_D3D_In_Frame();

// Display size for a host surface size in the current orientation: landscape
// takes the larger side as width, portrait the smaller.
void Display_SetSizeFromHost(int32_t hostWidth, int32_t hostHeight);
// The allowed orientations from the four flags (none set allows all).
void Display_SetOrientationLock(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);

// Matrix slots: 0 view, 1 projection, 2 world, 3 world x view,
// 4 world x view x projection; 16 floats each, row-major.
enum { MATRIX_VIEW = 0, MATRIX_PROJECTION = 1, MATRIX_WORLD = 2, MATRIX_WORLD_VIEW = 3, MATRIX_WORLD_VIEW_PROJECTION = 4 };

struct D3DViewportRecord {
  int32_t x, y, w, h;
};

// The device's state as the rest of the runner sees it.
struct DeviceState {
  // Display size and orientation, written by the runner core's renderer each
  // host frame. Orientations: 1 landscape-left, 2 landscape-right, 4 portrait,
  // 8 portrait upside down.
  int32_t displayWidth = 0;
  int32_t displayHeight = 0;
  int32_t displayOrientation = 1;
  int32_t allowedOrientations = 15;
  int32_t orientationHold = 0;
  // Options kept from the start-up flags.
  bool interpolate = false;  // flags bit 3
  bool keepAspect = false;   // flags bit 4
  // The drawing area (window) size, at most the display size.
  int32_t drawingAreaWidth = 0;
  int32_t drawingAreaHeight = 0;
  // The world rectangle the 2-D view covers (GR_View_Get_World_Bounds) is
  // kept while this is set; whoever changes the world or the view clears it
  // (GR_View_Invalidate_Bounds), the device too after drawing with matrices
  // of its own.
  uint8_t worldBoundsValid = 0;
  CTexture* pScreenTarget = nullptr;
  // The matrix slots (MATRIX_*), identity at start.
  float matrices[5][16] = {
      {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
      {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
      {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  D3DViewportRecord viewport = {};
  // Microseconds the last present took (the debug overlay adds it to the frame).
  int64_t presentTime = 0;
};
extern DeviceState g_Device;

void GR_D3D_Get_Matrix(int slot, float* out);
void GR_D3D_Set_Matrix(int slot, const float* m);


// Frames.
int GR_D3D_Start_Frame();
void GR_D3D_Begin_Frame();
int GR_D3D_Finish_Frame(int present);
void GR_D3D_End_Frame();
int GR_D3D_Present();

// Device objects.
int GR_D3D_Create_Device_Objects(void* window, int width, int height, uint32_t flags);
int GR_D3D_Recreate_Device_Objects();
void GR_D3D_Release_Device();
void GR_D3D_Shutdown_Device();
void GR_D3D_Create_Screen_Targets();
void GR_D3D_Recreate_Screen_Target();
void GR_D3D_Free_Screen_Targets();
// Whether the screen target is the window's back buffer this frame: with
// wanted, a frame presented on demand whose screen target has the size of a
// window the host draws into (and whose earlier frames nothing read) is drawn
// straight into the window, and the present costs no copy. Without wanted,
// or when that cannot be, the screen target is its own texture again; its
// pixels drawn in the window meanwhile are not kept. A frame wants it only
// when it draws every pixel of the screen target itself and nothing reads
// the frame after its present. With needsAlpha (the game may blend with the
// destination's alpha) a window without an alpha channel is refused.
bool GR_D3D_Screen_To_Window(bool wanted, bool needsAlpha);
// Whether a frame could go straight to the window at all (a window host, no
// frame of this game read there before); the cheap test before a frame
// looks at whether it wants to.
bool GR_D3D_Window_Takes_Frames();
// Game code reaches the application surface, which a frame drawn straight
// into the window leaves undrawn (by its id as a number, or by its name looked
// up after frames went straight): no later frame goes to the window, and
// while this frame is being drawn, what it drew so far is copied into surface
// (the surface's texture, at the window's size) and the frame goes on in the
// screen target's own texture.
void GR_D3D_Screen_Give_Window(CTexture* surface);
// Copies what the screen target holds so far into to, a render target of
// its size (nothing otherwise); a frame in the window leaves it first, and
// later frames do not go there.
void GR_D3D_Copy_Screen_Target(CTexture* to);
// Copies all of texture into to, a render target of its size (nothing
// otherwise).
void GR_D3D_Copy_Texture(CTexture* to, CTexture* texture);

// Viewport and clearing. colour is 0xAABBGGRR (red in the low byte).
void GR_D3D_Apply_Viewport(int x, int y, int w, int h);
void GR_D3D_Clear(uint32_t colour, uint32_t flags, float depth);

// Draws texture onto the current render target as a quad of the room
// rectangle (x, y, w, h) at depth z, opaque white, would, through a plain copy
// of its pixels: only when that shows exactly the same. That is when the
// target is one colour target of the texture's size and format under a
// viewport over all of it, the current matrices put the rectangle on the
// target's corners, no game shader is set, and blending, alpha test, fog,
// stencil and depth test are off, every channel is written and the texture
// is sampled without filtering. Returns false, with nothing drawn, otherwise.
bool GR_D3D_Copy_To_Target(CTexture* texture, float x, float y, float w, float h, float z);

void GR_D3D_Present_Screen();

// Read-back: new memory-manager blocks of w x h pixels (bytes R, G, B, A) that
// the caller frees, or null. A width or height above kMaxReadBackSize (no
// texture is larger) is refused.
constexpr int kMaxReadBackSize = 8192;
uint8_t* GR_D3D_Read_Texture_Pixels(CTexture* texture, int x, int y, int w, int h);
uint8_t* GR_D3D_Read_Texture_Rect(CTexture* texture, int x, int y, int w, int h);

int GR_D3D_Get_Display_Width();
int GR_D3D_Get_Display_Height();
int GR_D3D_Get_Display_Frequency();
int GR_D3D_Get_Colour_Depth();
void Display_ChooseOrientation();
void Display_OrientationChanged(int turned);
