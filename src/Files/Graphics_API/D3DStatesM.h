// The device side of the render-state cache: the state values in the classic
// fixed-function numbering, eight dirty groups, the state objects and built-in
// constant buffers rebuilt from the dirty groups at each draw, and the eight
// lights with the ambient colour.
#pragma once

#include <cstdint>

#include "port/gpu/Gpu.h"

struct D3DStateValues {
  int32_t srcBlend;
  int32_t destBlend;
  int32_t colourWriteMask;
  uint8_t blendEnable;
  uint8_t depthTest;
  int32_t depthFunc;
  uint8_t depthWrite;
  uint8_t lighting;
  int32_t cullMode;
  int32_t fillMode;
  int32_t samplerMagMip[8];
  int32_t samplerMin[8];
  int32_t samplerAddressU[8];
  int32_t samplerAddressV[8];
  uint8_t alphaTest;
  int32_t alphaRef;
  uint8_t fogEnable;
  uint32_t fogColour;
  float fogStart;
  float fogEnd;
  uint8_t stencilEnable;
  int32_t stencilRef;
  int32_t stencilReadMask;
  int32_t stencilWriteMask;
  int32_t stencilFunc;
  int32_t stencilFail;
  int32_t stencilDepthFail;
  int32_t stencilPass;
};

struct D3DLight {
  float colour[4];
  float position[3];  // or direction
  float range;
  int32_t kind;       // 0 directional, 1 point
  uint8_t enabled;
};
struct D3DLights {
  float ambient[4];
  D3DLight light[8];
};

// The render-state values the device applies and the lights.
struct D3DStates {
  D3DStateValues values;
  D3DLights lights;
};
extern D3DStates g_D3DStates;

enum : uint32_t {
  D3D_DIRTY_MATRICES = 0x01,
  D3D_DIRTY_BLEND = 0x02,
  D3D_DIRTY_DEPTH_STENCIL = 0x04,
  D3D_DIRTY_RASTERISER = 0x08,
  D3D_DIRTY_SAMPLERS = 0x10,
  D3D_DIRTY_PIXEL_CONSTANTS = 0x20,
  D3D_DIRTY_LIGHTING_CONSTANTS = 0x40,
  D3D_DIRTY_LIGHTS = 0x80,
  D3D_DIRTY_ALL = 0xFF,
};

struct D3DStateObjects {
  uint32_t dirty;
  gpu::BlendState* blend;
  gpu::DepthStencilState* depthStencil;
  gpu::RasterizerState* rasteriser;
  gpu::SamplerState* samplers[8];
  gpu::Buffer* matrixBuffer;    // 192 bytes, vertex slot 0
  gpu::Buffer* lightsBuffer;    // 528 bytes, vertex slot 2
  gpu::Buffer* pixelBuffer;     // 32 bytes, pixel slot 0
  gpu::Buffer* lightingBuffer;  // 16 bytes, vertex slot 1
};

void GR_D3D_Mark_Dirty(uint32_t groups);
void GR_D3D_Apply_Render_State(int n, int32_t value);
void GR_D3D_Apply_Sampler_State(int stage, int kind, int32_t value);
void GR_D3D_Save_States();
void GR_D3D_Restore_States();
void GR_D3D_Reset_Device_States();
void GR_D3D_Apply_States(bool builtinShaders);
void GR_D3D_Release_State_Objects();
void GR_D3D_Release_States_And_Buffers();

void GR_D3D_Light_Set_Ambient(uint32_t colour);
void GR_D3D_Light_Define_Direction(int index, uint32_t colour, float dx, float dy, float dz);
void GR_D3D_Light_Define_Point(int index, uint32_t colour, float x, float y, float z, float range);
void GR_D3D_Light_Enable(int index, bool enable);

// What the dirty groups build, from the current values (also for tests).
gpu::BlendDesc GR_D3D_Build_Blend_Desc(const D3DStateValues& v);
gpu::DepthStencilDesc GR_D3D_Build_Depth_Stencil_Desc(const D3DStateValues& v);
gpu::RasterizerDesc GR_D3D_Build_Rasteriser_Desc(const D3DStateValues& v);
gpu::SamplerDesc GR_D3D_Build_Sampler_Desc(const D3DStateValues& v, int stage);
void GR_D3D_Fill_Matrix_Buffer(uint8_t out[192]);
void GR_D3D_Fill_Lighting_Buffer(uint8_t out[16]);
void GR_D3D_Fill_Pixel_Buffer(uint8_t out[32]);
void GR_D3D_Fill_Lights_Buffer(uint8_t out[528]);
