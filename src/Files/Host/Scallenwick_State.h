// Component-wide state of the Scallenwick component: one copy for the whole
// component, shared by the runtime classes, the renderer glue and the input
// handlers. Values that the host's input or audio threads read while the render
// thread writes them are atomic.
#pragma once

#include <atomic>
#include <cstdint>

// Display orientation flags: bits 1 and 2 the two landscape orientations, 4
// portrait upright, 8 portrait upside down. Set from the construction argument,
// then by the renderer's orientation choice; read by the pointer transform.
extern std::atomic<int32_t> g_DisplayOrientationFlags;
// The orientation as the host passes it.
extern std::atomic<int32_t> g_HostOrientation;
// The render target's width and height as integers, published by the renderer
// every frame for the pointer transform.
extern std::atomic<int32_t> g_RenderTargetWidthPublished;
extern std::atomic<int32_t> g_RenderTargetHeightPublished;
// The host's last accelerometer reading, refreshed every Draw.
extern float g_TiltX;
extern float g_TiltY;
extern float g_TiltZ;
// The installed package folder followed by "\\Assets" (C heap), set by the
// first connection.
extern char* g_pBaseDirectory;
// The host's last activation state (1 at start); the audio back end mixes only
// while it is set.
extern std::atomic<uint8_t> g_ActiveFlag;
