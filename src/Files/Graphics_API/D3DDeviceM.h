// The graphics engine's one meeting point with the device (port/gpu): the
// device record the host bridge fills every frame, the check of device calls
// and the release of device objects. For Graphics_API itself, the host bridge,
// the host and the tests; everything else calls the device operations through
// Files/Graphics_API/D3DDevice.h, which this header includes.
#pragma once

#include <cstdint>

#include "Files/Graphics_API/D3DDevice.h"
#include "port/gpu/Gpu.h"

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
  // Set by a host that shows the screen target itself (GR_D3D_Shown_Frame):
  // a present then only marks the frame shown, and the host's surface is
  // not drawn.
  uint8_t presentOnDemand;
  // Set by a window host whose window is framebuffer 0 of the context, of
  // this size (0 x 0: no window): a frame of that size may be drawn straight
  // into it (GR_D3D_Screen_To_Window).
  uint32_t windowWidth;
  uint32_t windowHeight;
};
extern D3DDeviceState g_D3DState;

// The frame last presented on demand, upright as the screen target holds
// it, while nothing has written the screen target since; else null. Valid
// until the runner draws again.
gpu::Texture2D* GR_D3D_Shown_Frame();

// While the screen target is the window's back buffer, something reads it or
// draws on it with depth or stencil: its pixels so far are copied into its
// own texture, which is the screen target again from then on, and no later
// frame goes straight to the window (the game reads its frames).
void GR_D3D_Screen_Leave_Window();
