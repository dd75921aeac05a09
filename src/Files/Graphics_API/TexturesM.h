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

void CTexture_EnsureD3DObjects(CTexture* texture);
// The texture's device objects, made first when missing or stale; null for no
// texture, a freed one, or one whose objects the device refused.
D3DTextureRecord* CTexture_D3DObjects(CTexture* texture);
void CTexture_CreateD3DObjects(CTexture* texture);

// A whole copy of one render target onto another of its size and format,
// made by exchanging their pixel stores (texture and views; the depth buffers
// stay): the target takes the source's pixels at once, and the source is owed
// a copy of them back, made only when something reads the source, draws on
// it or changes the target first. A source cleared whole before that never
// needs it: the room drawn into the application surface each frame ping-pongs
// between two stores instead of being copied. One copy is owed at a time.
// False, with nothing done, when the two cannot exchange.
bool CTexture_ExchangeStores(CTexture* source, CTexture* target);
// After a texture's store changed under it (a or b; b may be null): the
// stages and the render targets that hold it are bound again, so that the
// device sees the new store where the old one was bound.
void CTexture_Rebind(const CTexture* a, const CTexture* b);
// Called before the device reads texture, before it writes texture (whole:
// every pixel's colour, as a clear of all of it), and before the texture's
// device objects go: each makes or drops the owed copy as that needs.
void CTexture_BeforeRead(CTexture* texture);
void CTexture_BeforeWrite(CTexture* texture, bool whole);
void CTexture_BeforeRelease(CTexture* texture);
// CTexture_BeforeRead of every bound stage and CTexture_BeforeWrite of every
// colour target of the current render-target entry: a draw's.
void CTexture_BeforeDraw();
// Makes the owed copy now, if one is owed.
void CTexture_PayOwedCopy();

// A whole clear of a render target's depth and stencil (to depth 1, stencil
// 0) that waits for the first draw into the target that tests depth or
// stencil: drawing in 2-D does neither, so its clears never reach the
// device. One target owes its clear at a time; another's is made first.
void CTexture_OweDepthClear(CTexture* texture);
// Before a draw: makes the owed clear when the draw's depth target owes it
// and the draw tests depth or stencil.
void CTexture_BeforeDepthDraw(bool testsDepthOrStencil);
