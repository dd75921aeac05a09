// The renderer glue between the host's device and the graphics engine: on top
// of the device plumbing of Direct3DBase it publishes the device, context,
// render-target view and render-target size to the Direct3D layer every frame,
// chooses the display orientation and sets the display size.
#pragma once

#include <cstdint>

#include "Scallenwick/Direct3DBase.h"

namespace Scallenwick {

class BaseRenderer : public Direct3DBase {
 public:
  BaseRenderer() = default;

  // A device was handed over: the device generation rises, so that textures
  // re-create their device objects.
  void DeviceChanged() override;
  void Render() override {}

  // Publishes the device and the render-target size, chooses the orientation,
  // sets the display size and turns the screen target when the display
  // orientation changed (makes it anew when the render target's size
  // changed), lays the banners out again when the display or the host's page
  // turned; last publishes the render-target view.
  void UpdateFrame();
  // Sets the display orientation flags for a host orientation.
  void ChooseOrientation(int32_t hostOrientation);

  int32_t m_currentOrientation = -1;  // -1: none chosen yet; then 0, then the flags last applied
  int32_t m_lastHostOrientation = -1;
  int32_t m_lastWidth = -1, m_lastHeight = -1;  // the render target's size last frame
};

}  // namespace Scallenwick

// The display size for a render target of w x h under the display orientation
// flags: the landscape flags (1, 2) take the longer side as the width.
void BaseRenderer_SetDisplaySize(int32_t w, int32_t h);
