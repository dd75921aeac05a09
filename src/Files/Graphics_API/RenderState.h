// The render-state cache: drawing code sets numbered render states and
// per-stage sampler states here; the cache keeps per state the value last
// handed to the device layer (applied) and the value wanted now (current), with
// a dirty bit set exactly when the two differ. The batcher refuses to grow a
// batch while anything is dirty, draws the batch with the old states, then
// hands the dirty states over (GR_RenderState_Flush).
//
// Also the re-establishment of render state after a display reset.
#pragma once

#include <cstdint>

constexpr int kRenderStateCount = 33;
constexpr int kSamplerStateCount = 32;  // 8 stages x 4 kinds

struct RenderStateBlock {
  uint64_t dirty;
  int32_t applied[kRenderStateCount];
  int32_t current[kRenderStateCount];
  uint64_t samplerDirty;
  int32_t samplerApplied[kSamplerStateCount];
  int32_t samplerCurrent[kSamplerStateCount];
};
extern RenderStateBlock g_RenderStates;

// Render-state numbers with an effect.
enum : int {
  RS_ZENABLE = 1,
  RS_FILLMODE = 2,
  RS_SHADEMODE = 3,
  RS_ZWRITEENABLE = 4,
  RS_ALPHATESTENABLE = 5,
  RS_SRCBLEND = 6,
  RS_DESTBLEND = 7,
  RS_CULLMODE = 8,
  RS_ZFUNC = 9,
  RS_ALPHAREF = 10,
  RS_ALPHABLENDENABLE = 12,
  RS_FOGENABLE = 13,
  RS_FOGCOLOR = 15,
  RS_FOGTABLEMODE = 16,
  RS_FOGSTART = 17,
  RS_FOGEND = 18,
  RS_LIGHTING = 21,
  RS_COLORWRITEENABLE = 24,
  RS_STENCILENABLE = 25,
  RS_STENCILFAIL = 26,
  RS_STENCILZFAIL = 27,
  RS_STENCILPASS = 28,
  RS_STENCILFUNC = 29,
  RS_STENCILREF = 30,
  RS_STENCILMASK = 31,
  RS_STENCILWRITEMASK = 32,
};
// Sampler kinds.
enum : int { SAMPLER_MAGMIP_FILTER = 0, SAMPLER_MIN_FILTER = 1, SAMPLER_ADDRESS_U = 2, SAMPLER_ADDRESS_V = 3 };

// Settings kept beside the cache.
struct RenderStateSettings {
  uint8_t interpolate[8];
  uint8_t repeat[8];
  uint8_t perspective;
  uint8_t hidden;
  uint8_t fog;
  uint32_t fogColour;
  float fogStart;
  float fogEnd;
  // 3D mode: set by GR_3D_Set; hidden-surface removal takes effect only in
  // it. GR_RenderState_Init leaves it as it is.
  uint8_t mode3D;
};
extern RenderStateSettings g_RenderSettings;

void GR_RenderState_Init();
void GR_RenderState_Set(int n, int32_t value);
void GR_RenderState_Set_Sampler(int stage, int kind, int32_t value);
int32_t GR_RenderState_Get(int n);
int32_t GR_RenderState_Get_Sampler(int stage, int kind);
inline bool GR_RenderState_Any_Dirty() { return (g_RenderStates.dirty | g_RenderStates.samplerDirty) != 0; }
void GR_RenderState_Flush();
void GR_RenderState_Apply_All();
// The current values of states 1 to 32 as 32 little-endian 32-bit integers
// (128 bytes) into out.
void GR_RenderState_Write(uint8_t* out);

void GR_D3D_Set_Alpha_Test_Ref(int32_t v);
void GR_D3D_Set_Alpha_Test(bool on);
int32_t GR_D3D_Get_Alpha_Test_Ref();
int GR_D3D_Get_Alpha_Test();
void GR_D3D_Set_ZWrite(bool on);
void GR_D3D_Set_Shading(bool smooth);
void GR_D3D_Set_Lighting(bool on);
void GR_D3D_Set_Hidden(bool on);
void GR_D3D_Set_Culling(bool on);
void GR_D3D_Set_Colour_Write(bool r, bool g, bool b, bool a);
void GR_D3D_Set_Blend_Ext(int32_t src, int32_t dst);
void GR_D3D_Set_Blend_Mode(int mode);
void GR_D3D_Set_Perspective(bool on);
void GR_D3D_Set_Texture_Blending(int x);
void GR_D3D_Set_Repeat_Stage(int stage, bool on);
void GR_D3D_Set_Repeat_All(bool on);
void GR_D3D_Set_Interpolation_Stage(int stage, bool on);
void GR_D3D_Set_Interpolation_All(bool on);
int GR_D3D_Get_Interpolation();
int GR_D3D_Get_Repeat();
void GR_D3D_Set_Fog(bool on, uint32_t colour, float start, float end);

void GR_D3D_Reset_States();
