// The graphics engine's one meeting point with the device (port/gpu): the
// device record the host bridge fills every frame, the frames, the device
// objects and their re-creation after device loss, the five matrix slots, the
// viewport, clearing, presenting the screen target onto the host's surface,
// reading pixels back, and the display queries.
#pragma once

#include <cstdint>

#include "port/gpu/Gpu.h"

class CTexture;

// Failed device calls print "Win32 function failed: HRESULT: 0x%x" through the
// console and the work goes on; returns true when hr is a failure.
bool GR_Check_HRESULT(gpu::HRESULT hr);

// Releases a device object held by the engine and clears the holder.
template <typename T>
void ReleaseObject(T*& o) {
  if (o != nullptr) o->Release();
  o = nullptr;
}

struct D3DDeviceState {
  gpu::Device* device;             // the host's device (null when released)
  gpu::Context* context;
  gpu::RenderTargetView* hostView;  // the host's surface
  gpu::DepthStencilView* hostDepthView;  // always null: the host surface has no depth
  int32_t hostWidth;
  int32_t hostHeight;
  int32_t generation;  // raised each time the host hands over a device
  uint8_t ready;       // device objects exist
  int32_t inFrame;
};
extern D3DDeviceState g_D3DState;
inline bool GR_D3D_Ready() { return g_D3DState.device != nullptr && g_D3DState.context != nullptr && g_D3DState.ready != 0; }

// Display size and orientation, written by the runner core's renderer each
// host frame. Orientations: 1 landscape-left, 2 landscape-right, 4 portrait,
// 8 portrait upside down.
extern int32_t g_DisplayWidth;
extern int32_t g_DisplayHeight;
extern int32_t g_DisplayOrientation;
extern int32_t g_AllowedOrientations;
extern int32_t g_OrientationHold;
// Display size for a host surface size in the current orientation: landscape
// takes the larger side as width, portrait the smaller.
void Display_SetSizeFromHost(int32_t hostWidth, int32_t hostHeight);

// Options kept from the start-up flags.
extern bool g_GraphicsInterpolate;    // flags bit 3
extern bool g_GraphicsKeepAspect;     // flags bit 4

extern CTexture* g_pScreenTarget;

// Matrix slots: 0 view, 1 projection, 2 world, 3 world x view,
// 4 world x view x projection; 16 floats each, row-major.
enum { MATRIX_VIEW = 0, MATRIX_PROJECTION = 1, MATRIX_WORLD = 2, MATRIX_WORLD_VIEW = 3, MATRIX_WORLD_VIEW_PROJECTION = 4 };
extern float g_Matrices[5][16];
void GR_D3D_Get_Matrix(int slot, float* out);
void GR_D3D_Set_Matrix(int slot, const float* m);

struct D3DViewportRecord {
  int32_t x, y, w, h;
};
extern D3DViewportRecord g_D3DViewport;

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

// Viewport and clearing. colour is 0xAABBGGRR (red in the low byte).
void GR_D3D_Apply_Viewport(int x, int y, int w, int h);
void GR_D3D_Clear(uint32_t colour, uint32_t flags, float depth);

void GR_D3D_Present_Screen();

// Read-back: new memory-manager blocks of w x h pixels (bytes R, G, B, A) that
// the caller frees, or null. A width or height above kMaxReadBackSize (no
// texture is larger) is refused.
constexpr int kMaxReadBackSize = 8192;
uint8_t* GR_D3D_Read_Texture_Pixels(CTexture* texture, int x, int y, int w, int h);
uint8_t* GR_D3D_Read_Texture_Rect(CTexture* texture, int x, int y, int w, int h);
uint8_t* GR_D3D_Read_Screen_Pixels(int maxW, int maxH, int x, int y, int w, int h);
void GR_D3D_Copy_Texture_Region(CTexture* dest, int dx, int dy, CTexture* src, int sx, int sy, int sw, int sh);

int GR_D3D_Get_Display_Width();
int GR_D3D_Get_Display_Height();
int GR_D3D_Get_Display_Frequency();
int GR_D3D_Get_Colour_Depth();
void Display_ChooseOrientation();
void Display_OrientationChanged(int turned);
