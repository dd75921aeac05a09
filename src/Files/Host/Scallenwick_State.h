// Component-wide state of the Scallenwick component: one copy for the whole
// component, shared by the runtime classes, the renderer glue and the input
// handlers. Values that the host's input or audio threads read while the render
// thread writes them are atomic.
#pragma once

#include <atomic>
#include <cstdint>

struct ScallenwickState {
  // Display orientation flags: bits 1 and 2 the two landscape orientations, 4
  // portrait upright, 8 portrait upside down. Set from the construction
  // argument, then by the renderer's orientation choice; read by the pointer
  // transform.
  std::atomic<int32_t> displayOrientationFlags{4};
  // The orientation as the host passes it.
  std::atomic<int32_t> hostOrientation{4};
  // The render target's width and height as integers, published by the
  // renderer every frame for the pointer transform.
  std::atomic<int32_t> renderTargetWidthPublished{0};
  std::atomic<int32_t> renderTargetHeightPublished{0};
  // The host's last accelerometer reading, refreshed every Draw.
  float tiltX = 0.0f;
  float tiltY = 0.0f;
  float tiltZ = 0.0f;
  // The installed package folder followed by "\\Assets" (C heap), set by the
  // first connection.
  char* pBaseDirectory = nullptr;
  // The host's last activation state (1 at start); the audio back end mixes
  // only while it is set.
  std::atomic<uint8_t> activeFlag{1};
};
extern ScallenwickState g_Scallenwick;
