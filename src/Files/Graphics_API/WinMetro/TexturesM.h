// The device objects of the textures of Textures.h: what the device made
// from a texture, kept per device generation. For Graphics_API itself and the
// tests; everything else uses Files/Graphics_API/Textures.h.
#pragma once

#include <cstdint>

#include "Files/Graphics_API/Textures.h"
#include "port/gpu/Gpu.h"

// The device objects of one texture (one memory-manager block).
struct D3DTextureRecord {
  gpu::Texture2DDesc desc;
  gpu::Texture2D* texture;
  gpu::ShaderResourceView* shaderView;
  gpu::RenderTargetView* targetView;   // render targets only
  gpu::Texture2D* depthTexture;        // render targets only
  gpu::DepthStencilView* depthView;    // render targets only
  int32_t generation;                  // device generation they were made for
};

// The marker a freed texture's record holds.
extern D3DTextureRecord* const kFreedTextureRecord;

void CTexture_EnsureD3DObjects(CTexture* texture);
// The texture's device objects, made first when missing or stale; null for no
// texture, a freed one, or one whose objects the device refused.
D3DTextureRecord* CTexture_D3DObjects(CTexture* texture);
void CTexture_CreateD3DObjects(CTexture* texture);
