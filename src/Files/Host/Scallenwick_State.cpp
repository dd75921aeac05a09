#include "Files/Host/Scallenwick_State.h"

std::atomic<int32_t> g_DisplayOrientationFlags{4};
std::atomic<int32_t> g_HostOrientation{4};
std::atomic<int32_t> g_RenderTargetWidthPublished{0};
std::atomic<int32_t> g_RenderTargetHeightPublished{0};
float g_TiltX = 0.0f;
float g_TiltY = 0.0f;
float g_TiltZ = 0.0f;
char* g_pBaseDirectory = nullptr;
std::atomic<uint8_t> g_ActiveFlag{1};
