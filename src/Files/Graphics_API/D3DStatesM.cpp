/*
 * Holds the render, sampler and light values that callers set, and turns them into device state
 * objects and constant buffers only when they are applied. The setters just store a value in
 * g_D3DStates and raise the dirty bit of the group it feeds; GR_D3D_Apply_States then rebuilds and
 * binds the marked groups from the values current at that moment. The build and fill functions in
 * between translate values into descriptions and byte layouts without touching the device.
 * Releasing the objects raises no dirty bits, so the groups must be marked with GR_D3D_Mark_Dirty
 * before a later apply can make them again.
 */
#include "Files/Graphics_API/D3DStatesM.h"

#include <cstring>

#include "Files/Base/Matrix.h"
#include "Files/Graphics_API/D3DDeviceM.h"

D3DStates g_D3DStates;
// One copy only: a second save overwrites the first, so saves do not nest.
static D3DStateValues g_D3DStateValuesSaved;
// Starts with every group dirty and no objects, so the first apply creates and binds them all.
static D3DStateObjects g_D3DStateObjects = {D3D_DIRTY_ALL, nullptr, nullptr, nullptr, {}, nullptr, nullptr, nullptr, nullptr};

namespace {

// memcpy writes at any byte offset without alignment or aliasing trouble.
void Put32(uint8_t* out, size_t offset, uint32_t v) { std::memcpy(out + offset, &v, 4); }
void PutFloat(uint8_t* out, size_t offset, float f) { std::memcpy(out + offset, &f, 4); }

// Red, green and blue of a colour as 0..1, alpha 1.
void ColourToFloats(uint32_t colour, float* out) {
  // Red sits in the low byte: 0x00FF8000 gives red 0, green 128 / 255 = 0.502 and blue 1. The top
  // byte is ignored.
  out[0] = static_cast<float>(colour & 0xFF) / 255.0f;
  out[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  out[3] = 1.0f;
}

// Every group the state values feed (all but the matrices and the lights).
constexpr uint32_t kStateValueGroups = D3D_DIRTY_BLEND | D3D_DIRTY_DEPTH_STENCIL | D3D_DIRTY_RASTERISER | D3D_DIRTY_SAMPLERS |
                                       D3D_DIRTY_PIXEL_CONSTANTS | D3D_DIRTY_LIGHTING_CONSTANTS;

// Colour factors keep their number for 1..11, 14 and 15; the rest act as zero.
gpu::Blend ColourFactor(int32_t f) {
  if ((f >= 1 && f <= 11) || f == 14 || f == 15) return static_cast<gpu::Blend>(f);
  return gpu::Blend::Zero;
}
// Alpha factors likewise, with the colour factors turned into alpha ones.
gpu::Blend AlphaFactor(int32_t f) {
  // Direct3D 11 does not accept colour factors in the alpha slots, so each is swapped for its
  // alpha counterpart. A source blend of 9 thus multiplies colour by the destination's colour, but
  // alpha by the destination's alpha.
  switch (f) {
    case 3: return gpu::Blend::SrcAlpha;
    case 4: return gpu::Blend::InvSrcAlpha;
    case 9: return gpu::Blend::DestAlpha;
    case 10: return gpu::Blend::InvDestAlpha;
    default: return ColourFactor(f);
  }
}

// Out-of-range numbers, 0 included, let everything pass instead of reaching the device as an
// invalid enum value.
gpu::Comparison ComparisonOrAlways(int32_t f) { return (f >= 1 && f <= 7) ? static_cast<gpu::Comparison>(f) : gpu::Comparison::Always; }
gpu::StencilOp OpOrKeep(int32_t op) { return (op >= 1 && op <= 8) ? static_cast<gpu::StencilOp>(op) : gpu::StencilOp::Keep; }

// Creates the buffer on first use and afterwards only replaces its contents, so a given holder
// must be passed the same size every time. The size has to be a multiple of 16, as Direct3D 11
// asks of constant buffers. The device and context must not be null; GR_D3D_Apply_States checks
// both first.
void UpdateConstants(gpu::Buffer*& buffer, uint32_t size, const void* data) {
  gpu::Device* device = g_D3DState.device;
  if (buffer == nullptr) {
    const gpu::BufferDesc desc = {size, gpu::Usage::Default, gpu::BIND_CONSTANT_BUFFER, 0, 0, 0};
    if (GR_Check_HRESULT(device->CreateBuffer(desc, nullptr, &buffer))) return;
  }
  g_D3DState.context->UpdateSubresource(buffer, 0, nullptr, data, 0, 0);
}

}  // namespace

void GR_D3D_Mark_Dirty(uint32_t groups) { g_D3DStateObjects.dirty |= groups; }

// Stores one state by number and marks the groups built from it, even when the value has not
// changed. Numbers without a case change nothing and mark nothing.
void GR_D3D_Apply_Render_State(int n, int32_t value) {
  D3DStateValues& v = g_D3DStates.values;
  uint32_t groups = 0;
  switch (n) {
    case 1:
      // Sets depth writing along with the test, so state 4 must come after state 1 to test without
      // writing.
      v.depthTest = v.depthWrite = value != 0;
      groups = D3D_DIRTY_DEPTH_STENCIL;
      break;
    case 2: v.fillMode = value; groups = D3D_DIRTY_RASTERISER; break;
    case 4: v.depthWrite = value != 0; groups = D3D_DIRTY_DEPTH_STENCIL; break;
    case 5: v.alphaTest = value != 0; groups = D3D_DIRTY_PIXEL_CONSTANTS; break;
    case 6: v.srcBlend = value; groups = D3D_DIRTY_BLEND; break;
    case 7: v.destBlend = value; groups = D3D_DIRTY_BLEND; break;
    case 8: v.cullMode = value; groups = D3D_DIRTY_RASTERISER; break;
    case 9: v.depthFunc = value; groups = D3D_DIRTY_DEPTH_STENCIL; break;
    case 10: v.alphaRef = value; groups = D3D_DIRTY_PIXEL_CONSTANTS; break;
    case 12: v.blendEnable = value != 0; groups = D3D_DIRTY_BLEND; break;
    // Both the pixel and the lighting buffer carry the fog switch, so both groups must be
    // refilled.
    case 13: v.fogEnable = value != 0; groups = D3D_DIRTY_PIXEL_CONSTANTS | D3D_DIRTY_LIGHTING_CONSTANTS; break;
    case 15: v.fogColour = static_cast<uint32_t>(value); groups = D3D_DIRTY_PIXEL_CONSTANTS; break;
    // The integer carries the bits of a float, not a number to convert: 0x3F800000 means 1.0.
    case 17: std::memcpy(&v.fogStart, &value, 4); groups = D3D_DIRTY_LIGHTING_CONSTANTS; break;
    case 18: std::memcpy(&v.fogEnd, &value, 4); groups = D3D_DIRTY_LIGHTING_CONSTANTS; break;
    case 21: v.lighting = value != 0; groups = D3D_DIRTY_LIGHTING_CONSTANTS; break;
    case 24: v.colourWriteMask = value; groups = D3D_DIRTY_BLEND; break;
    case 25: v.stencilEnable = value != 0; groups = D3D_DIRTY_DEPTH_STENCIL; break;
    case 26: v.stencilFail = value; groups = D3D_DIRTY_DEPTH_STENCIL; break;
    case 27: v.stencilDepthFail = value; groups = D3D_DIRTY_DEPTH_STENCIL; break;
    case 28: v.stencilPass = value; groups = D3D_DIRTY_DEPTH_STENCIL; break;
    case 29: v.stencilFunc = value; groups = D3D_DIRTY_DEPTH_STENCIL; break;
    case 30: v.stencilRef = value; groups = D3D_DIRTY_DEPTH_STENCIL; break;
    case 31: v.stencilReadMask = value; groups = D3D_DIRTY_DEPTH_STENCIL; break;
    case 32: v.stencilWriteMask = value; groups = D3D_DIRTY_DEPTH_STENCIL; break;
    default: return;
  }
  g_D3DStateObjects.dirty |= groups;
}

// Stages run from 0 to 7; others, and unknown kinds, are ignored. The eight samplers share one
// dirty bit, so a change to one stage rebuilds them all.
void GR_D3D_Apply_Sampler_State(int stage, int kind, int32_t value) {
  if (stage < 0 || stage > 7) return;
  D3DStateValues& v = g_D3DStates.values;
  switch (kind) {
    case 0: v.samplerMagMip[stage] = value; break;
    case 1: v.samplerMin[stage] = value; break;
    case 2: v.samplerAddressU[stage] = value; break;
    case 3: v.samplerAddressV[stage] = value; break;
    default: return;
  }
  g_D3DStateObjects.dirty |= D3D_DIRTY_SAMPLERS;
}

// Covers the state values only; lights and matrices are neither saved nor restored.
void GR_D3D_Save_States() { g_D3DStateValuesSaved = g_D3DStates.values; }

void GR_D3D_Restore_States() {
  g_D3DStates.values = g_D3DStateValuesSaved;
  // The saved values are not compared with the current ones, so every group they feed is marked.
  g_D3DStateObjects.dirty |= kStateValueGroups;
}

// Resets only these seven values and leaves the rest as they are. depthTest is written directly,
// so unlike state 1 this does not touch depthWrite.
void GR_D3D_Reset_Device_States() {
  D3DStateValues& v = g_D3DStates.values;
  v.lighting = 1;
  v.depthTest = 1;
  v.fillMode = 3;
  v.srcBlend = 2;
  v.destBlend = 1;
  v.cullMode = 0;
  v.blendEnable = 0;
  g_D3DStateObjects.dirty |= kStateValueGroups;
}

gpu::BlendDesc GR_D3D_Build_Blend_Desc(const D3DStateValues& v) {
  gpu::BlendDesc d{};
  d.alphaToCoverageEnable = false;
  // With independent blending off, entry 0 governs all render targets.
  d.independentBlendEnable = false;
  gpu::RenderTargetBlendDesc& rt = d.renderTarget[0];
  rt.blendEnable = v.blendEnable != 0;
  rt.logicOpEnable = false;
  rt.logicOp = 0;
  rt.srcBlend = ColourFactor(v.srcBlend);
  rt.destBlend = ColourFactor(v.destBlend);
  rt.blendOp = gpu::BlendOp::Add;
  rt.srcBlendAlpha = AlphaFactor(v.srcBlend);
  rt.destBlendAlpha = AlphaFactor(v.destBlend);
  rt.blendOpAlpha = gpu::BlendOp::Add;
  rt.renderTargetWriteMask = static_cast<uint8_t>(v.colourWriteMask & 0xF);
  return d;
}

gpu::DepthStencilDesc GR_D3D_Build_Depth_Stencil_Desc(const D3DStateValues& v) {
  gpu::DepthStencilDesc d{};
  d.depthEnable = v.depthTest != 0;
  d.depthWriteMask = v.depthWrite ? gpu::DepthWriteMask::All : gpu::DepthWriteMask::Zero;
  d.depthFunc = ComparisonOrAlways(v.depthFunc);
  d.stencilEnable = v.stencilEnable != 0;
  d.stencilReadMask = static_cast<uint8_t>(v.stencilReadMask & 0xFF);
  d.stencilWriteMask = static_cast<uint8_t>(v.stencilWriteMask & 0xFF);
  d.frontFace = {OpOrKeep(v.stencilFail), OpOrKeep(v.stencilDepthFail), OpOrKeep(v.stencilPass), ComparisonOrAlways(v.stencilFunc)};
  // Stencil settings are not kept per face; front and back act alike.
  d.backFace = d.frontFace;
  return d;
}

gpu::RasterizerDesc GR_D3D_Build_Rasteriser_Desc(const D3DStateValues& v) {
  gpu::RasterizerDesc d{};
  // Modes 1 and 2 both become wireframe; any other number, such as the reset value 3, fills solid.
  d.fillMode = (v.fillMode == 1 || v.fillMode == 2) ? gpu::FillMode::Wireframe : gpu::FillMode::Solid;
  d.cullMode = v.cullMode == 1 ? gpu::CullMode::Front : v.cullMode == 2 ? gpu::CullMode::Back : gpu::CullMode::None;
  d.frontCounterClockwise = false;
  d.depthBias = 0;
  d.depthBiasClamp = 0.0f;
  d.slopeScaledDepthBias = 0.0f;
  d.depthClipEnable = true;
  // Scissoring is always on, so drawing is cut to the context's scissor rectangle, which has to be
  // kept in step with the viewport.
  d.scissorEnable = true;
  d.multisampleEnable = false;
  d.antialiasedLineEnable = false;
  d.forcedSampleCount = 0;
  return d;
}

gpu::SamplerDesc GR_D3D_Build_Sampler_Desc(const D3DStateValues& v, int s) {
  gpu::SamplerDesc d{};
  // Zero means linear here. The bits follow Direct3D 11's filter encoding: 0x10 is linear
  // minifying, 0x05 linear magnifying and mip blending. Both values at 0 give 0x15, fully linear;
  // both non-zero give 0, point sampling.
  uint32_t filter = 0;
  if (v.samplerMin[s] == 0) filter |= 0x10;
  if (v.samplerMagMip[s] == 0) filter |= 0x05;
  d.filter = filter;
  d.addressU = v.samplerAddressU[s] != 0 ? gpu::AddressMode::Clamp : gpu::AddressMode::Wrap;
  d.addressV = v.samplerAddressV[s] != 0 ? gpu::AddressMode::Clamp : gpu::AddressMode::Wrap;
  d.addressW = gpu::AddressMode::Clamp;
  d.mipLODBias = 0.0f;
  d.maxAnisotropy = 0;
  d.comparisonFunc = gpu::Comparison::Never;
  d.minLOD = 0.0f;
  d.maxLOD = gpu::kFloatMax;
  return d;
}

// Lays out world at byte 0, world x view at 64 and the full product at 128. The product is
// computed here from slot 3 and the projection, and slot 4 is not read, so slot 3 must already
// match the current world and view.
void GR_D3D_Fill_Matrix_Buffer(uint8_t out[192]) {
  float wvp[16];
  Matrix_Multiply(wvp, g_Device.matrices[MATRIX_WORLD_VIEW], g_Device.matrices[MATRIX_PROJECTION]);
  std::memcpy(out, g_Device.matrices[MATRIX_WORLD], 64);
  std::memcpy(out + 64, g_Device.matrices[MATRIX_WORLD_VIEW], 64);
  std::memcpy(out + 128, wvp, 64);
}

void GR_D3D_Fill_Lighting_Buffer(uint8_t out[16]) {
  const D3DStateValues& v = g_D3DStates.values;
  Put32(out, 0, v.lighting ? 1u : 0u);
  Put32(out, 4, v.fogEnable ? 1u : 0u);
  PutFloat(out, 8, v.fogStart);
  // Stores the reciprocal of the fog range: start 100 and end 300 give 1 / 200 = 0.005. An empty
  // or reversed range gives 1, which avoids dividing by zero.
  const float span = v.fogEnd - v.fogStart;
  PutFloat(out, 12, span > 0.0f ? 1.0f / span : 1.0f);
}

// Bytes 0 to 15 hold the fog switch and the fog's red, green and blue; its alpha is left out to
// fit. The alpha test switch is at 16 and its reference at 20, scaled to 0..1, so 128 becomes
// 0.502. The last eight bytes stay zero.
void GR_D3D_Fill_Pixel_Buffer(uint8_t out[32]) {
  const D3DStateValues& v = g_D3DStates.values;
  std::memset(out, 0, 32);
  Put32(out, 0, v.fogEnable ? 1u : 0u);
  float fog[4];
  ColourToFloats(v.fogColour, fog);
  std::memcpy(out + 4, fog, 12);
  Put32(out, 16, v.alphaTest ? 1u : 0u);
  PutFloat(out, 20, static_cast<float>(v.alphaRef) / 255.0f);
}

// Ambient colour takes bytes 0 to 15, eight directional entries of 32 bytes follow from 16, and
// eight point entries from 272. A light keeps its index in whichever array suits its kind: an
// enabled point light 2 lands at 272 + 64 = 336.
void GR_D3D_Fill_Lights_Buffer(uint8_t out[528]) {
  const D3DLights& l = g_D3DStates.lights;
  std::memcpy(out, l.ambient, 16);
  static const float kNeutral[8] = {0, 1, 0, 1, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    uint8_t* dir = out + 16 + i * 32;
    uint8_t* point = out + 272 + i * 32;
    // Both places are first filled with a black light, so a disabled light, or the array the
    // light's kind does not use, still holds defined values.
    std::memcpy(dir, kNeutral, 32);
    std::memcpy(point, kNeutral, 32);
    const D3DLight& light = l.light[i];
    if (!light.enabled) continue;
    uint8_t* entry = light.kind == 1 ? point : dir;
    std::memcpy(entry, light.position, 12);
    std::memcpy(entry + 12, &light.range, 4);
    std::memcpy(entry + 16, light.colour, 16);
  }
}

// Brings the device up to date with the dirty groups. Without the built-in shaders the constant
// buffers are neither filled nor bound, and their dirty bits are kept for the next call that uses
// those shaders.
void GR_D3D_Apply_States(bool builtinShaders) {
  D3DStateObjects& o = g_D3DStateObjects;
  if (o.dirty == 0) return;
  gpu::Device* device = g_D3DState.device;
  gpu::Context* context = g_D3DState.context;
  // Returns with the dirty bits intact, so changes made while there is no device are applied once
  // there is one.
  if (device == nullptr || context == nullptr) return;
  if (builtinShaders) {
    if (o.dirty & D3D_DIRTY_MATRICES) {
      uint8_t data[192];
      GR_D3D_Fill_Matrix_Buffer(data);
      UpdateConstants(o.matrixBuffer, 192, data);
      context->VSSetConstantBuffers(0, 1, &o.matrixBuffer);
    }
    if (o.dirty & D3D_DIRTY_LIGHTING_CONSTANTS) {
      uint8_t data[16];
      GR_D3D_Fill_Lighting_Buffer(data);
      UpdateConstants(o.lightingBuffer, 16, data);
      context->VSSetConstantBuffers(1, 1, &o.lightingBuffer);
    }
    if (o.dirty & D3D_DIRTY_LIGHTS) {
      uint8_t data[528];
      GR_D3D_Fill_Lights_Buffer(data);
      UpdateConstants(o.lightsBuffer, 528, data);
      context->VSSetConstantBuffers(2, 1, &o.lightsBuffer);
    }
    if (o.dirty & D3D_DIRTY_PIXEL_CONSTANTS) {
      uint8_t data[32];
      GR_D3D_Fill_Pixel_Buffer(data);
      UpdateConstants(o.pixelBuffer, 32, data);
      context->PSSetConstantBuffers(0, 1, &o.pixelBuffer);
    }
  }
  const D3DStateValues& v = g_D3DStates.values;
  // Each dirty group makes its object afresh from the current values.
  if (o.dirty & D3D_DIRTY_BLEND) {
    ReleaseObject(o.blend);
    GR_Check_HRESULT(device->CreateBlendState(GR_D3D_Build_Blend_Desc(v), &o.blend));
    const float factor[4] = {0, 0, 0, 0};
    context->OMSetBlendState(o.blend, factor, 0xFFFFFFFFu);
  }
  if (o.dirty & D3D_DIRTY_DEPTH_STENCIL) {
    ReleaseObject(o.depthStencil);
    GR_Check_HRESULT(device->CreateDepthStencilState(GR_D3D_Build_Depth_Stencil_Desc(v), &o.depthStencil));
    // The stencil reference is given at binding and is not part of the object, which is why
    // changing it also marks this group.
    context->OMSetDepthStencilState(o.depthStencil, static_cast<uint32_t>(v.stencilRef));
  }
  if (o.dirty & D3D_DIRTY_RASTERISER) {
    ReleaseObject(o.rasteriser);
    GR_Check_HRESULT(device->CreateRasterizerState(GR_D3D_Build_Rasteriser_Desc(v), &o.rasteriser));
    context->RSSetState(o.rasteriser);
  }
  if (o.dirty & D3D_DIRTY_SAMPLERS) {
    for (int s = 0; s < 8; ++s) {
      ReleaseObject(o.samplers[s]);
      GR_Check_HRESULT(device->CreateSamplerState(GR_D3D_Build_Sampler_Desc(v, s), &o.samplers[s]));
    }
    context->PSSetSamplers(0, 8, o.samplers);
  }
  if (builtinShaders) {
    o.dirty = 0;
  } else {
    // Clears just the groups handled above; matrices, lights and both constant groups stay
    // pending.
    o.dirty &= ~static_cast<uint32_t>(D3D_DIRTY_BLEND | D3D_DIRTY_DEPTH_STENCIL | D3D_DIRTY_RASTERISER | D3D_DIRTY_SAMPLERS);
  }
}

// Frees the state objects but keeps the constant buffers.
void GR_D3D_Release_State_Objects() {
  D3DStateObjects& o = g_D3DStateObjects;
  ReleaseObject(o.blend);
  ReleaseObject(o.depthStencil);
  ReleaseObject(o.rasteriser);
  // The loop variable is a reference to the pointer, so the array entry itself is cleared.
  for (gpu::SamplerState*& s : o.samplers) ReleaseObject(s);
}

void GR_D3D_Release_States_And_Buffers() {
  D3DStateObjects& o = g_D3DStateObjects;
  ReleaseObject(o.matrixBuffer);
  GR_D3D_Release_State_Objects();
  ReleaseObject(o.pixelBuffer);
  ReleaseObject(o.lightingBuffer);
  ReleaseObject(o.lightsBuffer);
}

void GR_D3D_Light_Set_Ambient(uint32_t colour) {
  ColourToFloats(colour, g_D3DStates.lights.ambient);
  g_D3DStateObjects.dirty |= D3D_DIRTY_LIGHTS;
}

// Keeps the direction in position, which both kinds share. It neither enables the light nor
// changes its range.
void GR_D3D_Light_Define_Direction(int index, uint32_t colour, float dx, float dy, float dz) {
  if (index < 0 || index > 7) return;
  D3DLight& l = g_D3DStates.lights.light[index];
  ColourToFloats(colour, l.colour);
  l.position[0] = dx;
  l.position[1] = dy;
  l.position[2] = dz;
  l.kind = 0;
  g_D3DStateObjects.dirty |= D3D_DIRTY_LIGHTS;
}

void GR_D3D_Light_Define_Point(int index, uint32_t colour, float x, float y, float z, float range) {
  if (index < 0 || index > 7) return;
  D3DLight& l = g_D3DStates.lights.light[index];
  ColourToFloats(colour, l.colour);
  l.position[0] = x;
  l.position[1] = y;
  l.position[2] = z;
  l.range = range;
  l.kind = 1;
  g_D3DStateObjects.dirty |= D3D_DIRTY_LIGHTS;
}

// Only flips the switch; the definition stays, so a light can go off and on again without being
// defined anew.
void GR_D3D_Light_Enable(int index, bool enable) {
  if (index < 0 || index > 7) return;
  g_D3DStates.lights.light[index].enabled = enable ? 1 : 0;
  g_D3DStateObjects.dirty |= D3D_DIRTY_LIGHTS;
}
