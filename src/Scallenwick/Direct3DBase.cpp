/*
 * Swaps counted references to the host's graphics objects as they are handed over, and measures
 * the surface behind the view. The device goes in first, so DeviceChanged already sees the new one
 * while the context and view are still the earlier ones. The measured size reaches the current
 * size through CopyRenderTargetSize, when either dimension differs.
 */
#include "Scallenwick/Direct3DBase.h"

#include "Files/Graphics_API/D3DDeviceM.h"

namespace {
// Swaps a held reference for another: the new one gains a reference first.
template <typename T>
void Take(T*& held, T* value) {
  // Releasing first could destroy the new object if the held one owned its last reference.
  if (value != nullptr) value->AddRef();
  if (held != nullptr) held->Release();
  held = value;
}
}  // namespace

Direct3DBase::Direct3DBase()
    : m_d3dDevice(nullptr), m_d3dContext(nullptr), m_renderTargetView(nullptr), m_renderTargetSize{0.0f, 0.0f}, m_currentSize{0.0f, 0.0f} {}

Direct3DBase::~Direct3DBase() {
  Take<gpu::RenderTargetView>(m_renderTargetView, nullptr);
  Take<gpu::Context>(m_d3dContext, nullptr);
  Take<gpu::Device>(m_d3dDevice, nullptr);
}

void Direct3DBase::SetDevice(gpu::Device* device) {
  if (device != m_d3dDevice) Take(m_d3dDevice, device);
  DeviceChanged();
}

void Direct3DBase::UpdateDevice(gpu::Device* device, gpu::Context* context, gpu::RenderTargetView* renderTargetView) {
  if (device != m_d3dDevice) {
    Take(m_d3dDevice, device);
    DeviceChanged();
  }
  if (context != m_d3dContext) Take(m_d3dContext, context);
  if (renderTargetView != m_renderTargetView) Take(m_renderTargetView, renderTargetView);
  // A null view, like a failed texture query below, leaves both sizes as they were.
  if (m_renderTargetView == nullptr) return;
  gpu::Resource* resource = nullptr;
  m_renderTargetView->GetResource(&resource);
  gpu::Texture2D* texture = nullptr;
  const gpu::HRESULT hr = resource->QueryTexture2D(&texture);
  resource->Release();
  if (GR_Check_HRESULT(hr)) return;
  const gpu::Texture2DDesc& desc = texture->GetDesc();
  m_renderTargetSize.Width = static_cast<float>(desc.width);
  m_renderTargetSize.Height = static_cast<float>(desc.height);
  texture->Release();
  if (m_renderTargetSize.Width != m_currentSize.Width || m_renderTargetSize.Height != m_currentSize.Height) CopyRenderTargetSize();
}

void Direct3DBase::CopyRenderTargetSize() { m_currentSize = m_renderTargetSize; }
