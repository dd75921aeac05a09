#include "Scallenwick/BaseRenderer.h"

#include "Files/Function/Function_Ads.h"
#include "Files/Graphics_API/D3DDeviceM.h"
#include "Files/Host/Scallenwick_State.h"

namespace Scallenwick {

void BaseRenderer::DeviceChanged() { g_D3DState.generation++; }

void BaseRenderer::ChooseOrientation(int32_t hostOrientation) {
  int32_t flags;
  if ((hostOrientation & g_Device.allowedOrientations) != 0) {
    flags = hostOrientation;
  } else if (m_currentOrientation > 0) {
    flags = m_currentOrientation;
  } else if ((g_Device.allowedOrientations & 1) != 0) {
    flags = 1;
  } else if ((g_Device.allowedOrientations & 2) != 0) {
    flags = 2;
  } else if ((g_Device.allowedOrientations & 4) != 0) {
    flags = 4;
  } else {
    flags = 8;
  }
  g_Scallenwick.displayOrientationFlags.store(flags);
  g_Device.displayOrientation = flags;
}

namespace {

// The display or only the host's page turned: the screen target follows a
// turned display, and the banners are laid out again in either case, since
// their place on the page depends on both orientations.
void OrientationChanged(int turned) {
  Display_OrientationChanged(turned);
  Ads_Relayout();
}

}  // namespace

void BaseRenderer::UpdateFrame() {
  const Direct3DSize size = GetCurrentSize();
  const int32_t w = int32_t(size.Width);
  const int32_t h = int32_t(size.Height);
  g_D3DState.device = m_d3dDevice;
  g_D3DState.context = m_d3dContext;
  g_D3DState.hostWidth = w;
  g_D3DState.hostHeight = h;
  g_Scallenwick.renderTargetWidthPublished.store(w);
  g_Scallenwick.renderTargetHeightPublished.store(h);

  const int32_t hostOrientation = g_Scallenwick.hostOrientation.load();
  if (m_currentOrientation != -1 && g_Device.orientationHold == 0) ChooseOrientation(hostOrientation);
  BaseRenderer_SetDisplaySize(w, h);

  const bool resized = w != m_lastWidth || h != m_lastHeight;
  m_lastWidth = w;
  m_lastHeight = h;
  if (m_currentOrientation == -1) {
    m_currentOrientation = 0;
    g_D3DState.hostView = m_renderTargetView;
    return;
  }
  const int32_t flags = g_Scallenwick.displayOrientationFlags.load();
  if (flags != m_currentOrientation) {
    OrientationChanged(1);
  } else {
    // The host's surface took another size (a resized window): the screen
    // target follows the display.
    if (resized) GR_D3D_Recreate_Screen_Target();
    if (hostOrientation != m_lastHostOrientation) OrientationChanged(0);
  }
  m_currentOrientation = flags;
  m_lastHostOrientation = hostOrientation;
  g_D3DState.hostView = m_renderTargetView;
}

}  // namespace Scallenwick

void BaseRenderer_SetDisplaySize(int32_t w, int32_t h) {
  const int32_t larger = w > h ? w : h;
  const int32_t smaller = w > h ? h : w;
  const int32_t flags = g_Scallenwick.displayOrientationFlags.load();
  g_Device.displayOrientation = flags;
  if ((flags & 3) != 0) {
    g_Device.displayWidth = larger;
    g_Device.displayHeight = smaller;
  } else {
    g_Device.displayWidth = smaller;
    g_Device.displayHeight = larger;
  }
}
