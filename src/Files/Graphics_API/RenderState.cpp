/*
 * Each setter reduces to a numbered state or a per-stage sampler value, which the cache in
 * g_RenderStates compares with what the device last got. Nothing reaches the device at that
 * moment: the values wait behind their dirty bits until GR_RenderState_Flush hands them over and
 * records them as applied. g_RenderSettings keeps the wishes that a state alone can't hold, such
 * as hidden-surface removal asked for outside 3D mode. After a display reset, GR_D3D_Reset_States
 * rebuilds the states from those settings and then forces the whole cache out.
 */
#include "Files/Graphics_API/RenderState.h"

#include <cstring>

#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Textures.h"
#include "Files/Graphics_API/D3DStatesM.h"

RenderStateBlock g_RenderStates;
RenderStateSettings g_RenderSettings;

namespace {

// Fog distances travel through the integer cache as their raw bits: 1.0 becomes 0x3F800000, the
// same form as the fog end in kDefaults.
int32_t FloatBits(float f) {
  int32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

// Indexed by state number, so an entry added or dropped shifts every state after it; rows with
// several values cover consecutive numbers.
const int32_t kDefaults[kRenderStateCount] = {
    0,           // 0
    0,           // depth test
    3,           // fill mode: solid
    2,           // shading: smooth
    1,           // depth write
    0,           // alpha test
    5,           // source blend: source alpha
    6,           // destination blend: inverse source alpha
    0,           // cull mode: none
    4,           // depth function: less or equal
    0,           // alpha reference
    5,           // 11
    1,           // blend enable
    0,           // fog enable
    0,           // 14
    0,           // fog colour
    1,           // fog mode
    0,           // fog start 0.0
    0x3F800000,  // fog end 1.0
    0, 0,        // 19, 20
    0,           // lighting
    0,           // 22
    3,           // 23
    15,          // colour write mask
    0,           // stencil enable
    1, 1, 1,     // stencil fail, depth-fail, pass: keep
    8,           // stencil function: always
    0,           // stencil reference
    -1, -1,      // stencil read and write masks 0xFFFFFFFF
};

}  // namespace

void GR_RenderState_Init() {
  RenderStateBlock& b = g_RenderStates;
  std::memcpy(b.applied, kDefaults, sizeof(kDefaults));
  std::memcpy(b.current, kDefaults, sizeof(kDefaults));
  // Bits 33 to 63 belong to no state; they keep GR_RenderState_Any_Dirty true until a flush clears
  // the whole word.
  b.dirty = ~0ull;
  std::memset(b.samplerApplied, 0, sizeof(b.samplerApplied));
  std::memset(b.samplerCurrent, 0, sizeof(b.samplerCurrent));
  b.samplerDirty = 0;
  RenderStateSettings& s = g_RenderSettings;
  std::memset(s.interpolate, 1, sizeof(s.interpolate));
  std::memset(s.repeat, 0, sizeof(s.repeat));
  s.perspective = 1;
  s.hidden = 1;
  s.fog = 0;
  s.fogColour = 0;
  s.fogStart = 0.0f;
  s.fogEnd = 1.0f;
}

void GR_RenderState_Set(int n, int32_t value) {
  if (n < 0 || n >= kRenderStateCount) return;
  RenderStateBlock& b = g_RenderStates;
  // Compares with the wanted value, not the applied one, so repeating a set costs nothing and
  // leaves the dirty bit as it was.
  if (b.current[n] == value) return;
  b.current[n] = value;
  if (value != b.applied[n]) {
    b.dirty |= 1ull << n;
  } else {
    // Going back to the applied value cancels the change: with 1 applied, setting 0 and then 1
    // leaves the state clean, and the pending batch can go on growing.
    b.dirty &= ~(1ull << n);
  }
}

void GR_RenderState_Set_Sampler(int stage, int kind, int32_t value) {
  if (stage < 0 || stage > 7 || kind < 0 || kind > 3) return;
  RenderStateBlock& b = g_RenderStates;
  // Stage 2, kind 3 lands at 11; the flush undoes this with 11 / 4 = 2 and 11 % 4 = 3.
  const int i = stage * 4 + kind;
  if (b.samplerCurrent[i] == value) return;
  b.samplerCurrent[i] = value;
  if (value != b.samplerApplied[i]) {
    b.samplerDirty |= 1ull << i;
  } else {
    b.samplerDirty &= ~(1ull << i);
  }
}

// Gives the wanted value, which the device may not have yet. An unknown number reads as 0, just
// like a state that is 0.
int32_t GR_RenderState_Get(int n) { return (n < 0 || n >= kRenderStateCount) ? 0 : g_RenderStates.current[n]; }

int32_t GR_RenderState_Get_Sampler(int stage, int kind) {
  if (stage < 0 || stage > 7 || kind < 0 || kind > 3) return 0;
  return g_RenderStates.samplerCurrent[stage * 4 + kind];
}

// Vertices already batched under the old states must be drawn before this runs, or they would be
// drawn with the new ones.
void GR_RenderState_Flush() {
  RenderStateBlock& b = g_RenderStates;
  if (b.dirty != 0) {
    for (int n = 0; n < kRenderStateCount; ++n) {
      if (b.dirty & (1ull << n)) {
        GR_D3D_Apply_Render_State(n, b.current[n]);
        b.applied[n] = b.current[n];
      }
    }
    b.dirty = 0;
  }
  if (b.samplerDirty != 0) {
    for (int i = 0; i < kSamplerStateCount; ++i) {
      if (b.samplerDirty & (1ull << i)) {
        GR_D3D_Apply_Sampler_State(i / 4, i % 4, b.samplerCurrent[i]);
        b.samplerApplied[i] = b.samplerCurrent[i];
      }
    }
    b.samplerDirty = 0;
  }
}

void GR_RenderState_Apply_All() {
  // Sets bits 0 to 32, one per state, so that values equal to the applied ones are handed over
  // too.
  g_RenderStates.dirty = (1ull << kRenderStateCount) - 1;
  g_RenderStates.samplerDirty = 0xFFFFFFFFull;
  GR_RenderState_Flush();
}

void GR_RenderState_Write(uint8_t* out) {
  for (int n = 1; n < kRenderStateCount; ++n) {
    // Unsigned, so a mask of -1 is written as four 0xFF bytes.
    const uint32_t v = static_cast<uint32_t>(g_RenderStates.current[n]);
    uint8_t* p = out + (n - 1) * 4;
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
  }
}

// --- Setters -------------------------------------------------------------------

void GR_D3D_Set_Alpha_Test_Ref(int32_t v) { GR_RenderState_Set(RS_ALPHAREF, v); }

// Ignored while the device isn't ready; the getter then keeps giving the old value.
void GR_D3D_Set_Alpha_Test(bool on) {
  if (GR_D3D_Ready()) GR_RenderState_Set(RS_ALPHATESTENABLE, on ? 1 : 0);
}

int32_t GR_D3D_Get_Alpha_Test_Ref() { return GR_RenderState_Get(RS_ALPHAREF); }
int GR_D3D_Get_Alpha_Test() { return GR_RenderState_Get(RS_ALPHATESTENABLE) != 0 ? 1 : 0; }
void GR_D3D_Set_ZWrite(bool on) { GR_RenderState_Set(RS_ZWRITEENABLE, on ? 1 : 0); }
void GR_D3D_Set_Shading(bool smooth) { GR_RenderState_Set(RS_SHADEMODE, smooth ? 2 : 1); }
void GR_D3D_Set_Lighting(bool on) { GR_RenderState_Set(RS_LIGHTING, on ? 1 : 0); }

void GR_D3D_Set_Hidden(bool on) {
  // The wish is kept even outside 3D mode, where the depth test stays off, so that
  // GR_D3D_Reset_States can combine it with mode3D again.
  g_RenderSettings.hidden = on ? 1 : 0;
  GR_RenderState_Set(RS_ZENABLE, (g_RenderSettings.mode3D && on) ? 1 : 0);
}

void GR_D3D_Set_Culling(bool on) { GR_RenderState_Set(RS_CULLMODE, on ? 2 : 0); }

void GR_D3D_Set_Colour_Write(bool r, bool g, bool b, bool a) {
  // One bit per channel: red and blue alone give 1 + 4 = 5, all four give the default 15.
  GR_RenderState_Set(RS_COLORWRITEENABLE, (r ? 1 : 0) + (g ? 2 : 0) + (b ? 4 : 0) + (a ? 8 : 0));
}

void GR_D3D_Set_Blend_Ext(int32_t src, int32_t dst) {
  GR_RenderState_Set(RS_SRCBLEND, src);
  GR_RenderState_Set(RS_DESTBLEND, dst);
}

void GR_D3D_Set_Blend_Mode(int mode) {
  switch (mode) {
    case 1: GR_D3D_Set_Blend_Ext(5, 2); break;  // add
    case 2: GR_D3D_Set_Blend_Ext(5, 4); break;  // max
    case 3: GR_D3D_Set_Blend_Ext(1, 4); break;  // subtract
    // An unknown mode falls back to the same pair as kDefaults.
    default: GR_D3D_Set_Blend_Ext(5, 6); break;  // normal
  }
}

void GR_D3D_Set_Perspective(bool on) { g_RenderSettings.perspective = on ? 1 : 0; }

void GR_D3D_Set_Texture_Blending(int) { GR_D3D_Flush_Batch(); }

void GR_D3D_Set_Repeat_Stage(int stage, bool on) {
  if (stage < 0 || stage > 7) return;
  g_RenderSettings.repeat[stage] = on ? 1 : 0;
  // The address value runs opposite to the flag: 0 repeats, 1 does not.
  GR_RenderState_Set_Sampler(stage, SAMPLER_ADDRESS_U, on ? 0 : 1);
  GR_RenderState_Set_Sampler(stage, SAMPLER_ADDRESS_V, on ? 0 : 1);
}

void GR_D3D_Set_Repeat_All(bool on) {
  for (int s = 0; s < 8; ++s) GR_D3D_Set_Repeat_Stage(s, on);
}

void GR_D3D_Set_Interpolation_Stage(int stage, bool on) {
  if (stage < 0 || stage > 7) return;
  g_RenderSettings.interpolate[stage] = on ? 1 : 0;
  GR_RenderState_Set_Sampler(stage, SAMPLER_MAGMIP_FILTER, on ? 0 : 1);
  GR_RenderState_Set_Sampler(stage, SAMPLER_MIN_FILTER, on ? 0 : 1);
}

void GR_D3D_Set_Interpolation_All(bool on) {
  for (int s = 0; s < 8; ++s) GR_D3D_Set_Interpolation_Stage(s, on);
}

// Stage 0 answers for all stages, so a setting made on another stage alone doesn't show here.
int GR_D3D_Get_Interpolation() { return g_RenderSettings.interpolate[0]; }
int GR_D3D_Get_Repeat() { return g_RenderSettings.repeat[0]; }

void GR_D3D_Set_Fog(bool on, uint32_t colour, float start, float end) {
  RenderStateSettings& s = g_RenderSettings;
  s.fog = on ? 1 : 0;
  // Alpha is forced to full: 0x00123456 is kept as 0xFF123456.
  s.fogColour = (colour & 0xFFFFFFu) | 0xFF000000u;
  s.fogStart = start;
  s.fogEnd = end;
  if (on) {
    GR_RenderState_Set(RS_FOGENABLE, 1);
    GR_RenderState_Set(RS_FOGTABLEMODE, 3);
    GR_RenderState_Set(RS_FOGCOLOR, static_cast<int32_t>(s.fogColour));
    GR_RenderState_Set(RS_FOGSTART, FloatBits(start));
    GR_RenderState_Set(RS_FOGEND, FloatBits(end));
  } else {
    // The other fog states stay untouched, so switching fog off dirties one state at most.
    GR_RenderState_Set(RS_FOGENABLE, 0);
  }
}

// --- Reset after a display reset ---------------------------------------------

void GR_D3D_Reset_States() {
  if (!GR_D3D_Ready()) return;
  g_Batch.baseTextureStage = 0;
  GR_D3D_Reset_Device_States();
  GR_RenderState_Set(RS_ALPHABLENDENABLE, 1);
  GR_RenderState_Set(RS_ZENABLE, (g_RenderSettings.mode3D && g_RenderSettings.hidden) ? 1 : 0);
  const RenderStateSettings s = g_RenderSettings;
  GR_D3D_Set_Fog(s.fog != 0, s.fogColour, s.fogStart, s.fogEnd);
  GR_D3D_Set_Texture(0, nullptr);
  GR_D3D_Set_Interpolation_All(g_Device.interpolate);
  GR_D3D_Flush_Batch();
  GR_D3D_Set_Repeat_All(g_RenderSettings.repeat[0] != 0);
  // Comes last because the setters above skip values the cache already holds, while the device may
  // have lost them in the reset.
  GR_RenderState_Apply_All();
}

