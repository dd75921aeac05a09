// The device plumbing under the runner's renderer: holds the host's device,
// immediate context and render-target view (each with a counted reference),
// notices when the host hands over a different device, and keeps the size of
// the host's surface.
#pragma once

#include "port/gpu/Gpu.h"

struct Direct3DSize {
  float Width;
  float Height;
};

class Direct3DBase {
 public:
  Direct3DBase();
  virtual ~Direct3DBase();

  // Takes the device when it differs from the held one; DeviceChanged in any case.
  virtual void SetDevice(gpu::Device* device);
  // Empty here; the renderer raises the device generation.
  virtual void DeviceChanged() {}
  // Takes each of the three that differs, then reads the surface's size.
  virtual void UpdateDevice(gpu::Device* device, gpu::Context* context, gpu::RenderTargetView* renderTargetView);
  virtual void CopyRenderTargetSize();
  // Once per host frame.
  virtual void Render() = 0;

  gpu::Device* GetDevice() const { return m_d3dDevice; }
  gpu::Context* GetContext() const { return m_d3dContext; }
  gpu::RenderTargetView* GetRenderTargetView() const { return m_renderTargetView; }
  Direct3DSize GetRenderTargetSize() const { return m_renderTargetSize; }
  Direct3DSize GetCurrentSize() const { return m_currentSize; }

 protected:
  gpu::Device* m_d3dDevice;
  gpu::Context* m_d3dContext;
  gpu::RenderTargetView* m_renderTargetView;
  Direct3DSize m_renderTargetSize;
  Direct3DSize m_currentSize;
};
