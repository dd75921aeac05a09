/*
 * Keeps textures as a lasting description (size, format, pixels) with device objects that are
 * built from it on demand and rebuilt when the device generation changes. Binding goes through
 * eight sampler stages and a stack of render targets, both held in g_TextureState, and the device
 * calls follow that record. Work that may prove needless is postponed: a copy between two render
 * targets becomes a swap of their stores plus an owed copy, and a depth clear waits for a draw
 * that tests depth or stencil. The CTexture_Before functions settle such debts, so they must run
 * ahead of the read, write, draw or release they are named for.
 */
#include "Files/Graphics_API/TexturesM.h"

#include <cstring>
#include <utility>

#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/D3DDeviceM.h"
#include "Files/Base/GameFile.h"
#include "Memory/MemoryManager.h"

namespace {
CTexture* s_pTextures = nullptr;
// Used by address alone: code that reaches a record through pD3D compares with this address before
// it reads a field.
D3DTextureRecord s_FreedRecord;
// The marker a freed texture's record holds.
D3DTextureRecord* const kFreedTextureRecord = &s_FreedRecord;

}  // namespace

TextureState g_TextureState;

CTexture* CTexture_First() { return s_pTextures; }

// Doubles from 1 until v is reached or the cap stops it: 100 gives 128, 128 stays 128, and 5000
// gives 4096, which is then smaller than the side asked for.
int CTexture_PowerOfTwo(int v) {
  int p = 1;
  while (p < v && p < 4096) p <<= 1;
  return p;
}

// The new texture is linked into the list even when its size is invalid, so it must go through
// CTexture_Free like the others. No device object is made here; that waits for the first use.
CTexture* CTexture_Create(int width, int height, int spare, uint32_t flags, int32_t format) {
  CTexture* t = new CTexture();
  t->format = format;
  t->index = -1;
  t->pNext = s_pTextures;
  s_pTextures = t;
  if (width <= 0 || height <= 0) {
    // Marks a texture without a valid size. CTexture_CreateD3DObjects refuses it, but Width() and
    // Height() would each decode this value as 8192, so test the marker before relying on them.
    t->packedSize = 0xFFFFFFFFu;
    return t;
  }
  uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  if (!(flags & TEXTURE_FLAG_RENDER_TARGET)) {
    w = static_cast<uint32_t>(CTexture_PowerOfTwo(width));
    h = static_cast<uint32_t>(CTexture_PowerOfTwo(height));
  }
  // 8192 is the largest side that fits, since side - 1 is stored in 13 bits. Only render targets
  // can reach this limit; other sides were already capped at 4096.
  if (w > 8192) w = 8192;
  if (h > 8192) h = 8192;
  // Example: 256 x 128 with spare 1 stores 255 in the low 13 bits, 127 in the next 13 and 0 in the
  // top 6, giving 1040639.
  t->packedSize = ((w - 1) & 0x1FFFu) | (((h - 1) & 0x1FFFu) << 13) | ((static_cast<uint32_t>(spare - 1) & 0x3Fu) << 26);
  // A render target gets no pixel block, and that absence is what IsRenderTarget() tests. Giving
  // one a CPU copy later would turn it into an ordinary texture when its device objects are next
  // made.
  if (!(flags & TEXTURE_FLAG_RENDER_TARGET)) {
    t->pPixels = static_cast<uint32_t*>(
        MemoryManager::Alloc((w * h + 4) * 4, "..\\..\\..\\Files\\Graphics_API\\WinMetro\\TexturesM.cpp", __LINE__, MemoryFill::Uninitialised));
  }
  return t;
}

// Drops the device objects but leaves size, format, CPU copy and source, so the next use can build
// them again. What was drawn into a render target is lost. A null pD3D afterwards means "make on
// demand".
void CTexture_ReleaseD3DRecord(CTexture* t) {
  D3DTextureRecord* r = t->pD3D;
  if (r == nullptr || r == kFreedTextureRecord) return;
  // Has to come before the releases: if another texture is still owed the pixels in this store,
  // they are copied out now, while the store exists.
  CTexture_BeforeRelease(t);
  if (g_TextureState.pOwedDepthClear == t) g_TextureState.pOwedDepthClear = nullptr;
  ReleaseObject(r->targetView);
  ReleaseObject(r->shaderView);
  ReleaseObject(r->texture);
  ReleaseObject(r->depthView);
  ReleaseObject(r->depthTexture);
  MemoryManager::Free(r);
  t->pD3D = nullptr;
}

// Besides the record, this takes the texture out of the batch and of each level of the
// render-target stack. Sampler stages keep their pointer to it, so a later forced bind can
// recreate the objects.
void CTexture_ReleaseD3DObjects(CTexture* t) {
  if (t == nullptr) return;
  GR_D3D_Batch_Forget_Texture(t);
  GR_D3D_Forget_Render_Target(t);
  CTexture_ReleaseD3DRecord(t);
}

void CTexture_ReleaseAllD3DObjects() {
  // The pixels go with the device: no copy is owed any more.
  g_TextureState.pOwedCopy = nullptr;
  g_TextureState.pShownFrame = nullptr;
  g_TextureState.pOwedDepthClear = nullptr;
  for (CTexture* t = s_pTextures; t != nullptr; t = t->pNext) CTexture_ReleaseD3DObjects(t);
}

// Order matters: batch, targets and stages let go of the texture first, then the device objects
// go, then the memory. The CTexture itself is deleted last because the steps before still read it.
void CTexture_Free(CTexture* t) {
  if (t == nullptr) return;
  GR_D3D_Batch_Before_Texture_Free(t);
  if (g_TextureState.pShownFrame == t) g_TextureState.pShownFrame = nullptr;
  if (g_TextureState.pOwedDepthClear == t) g_TextureState.pOwedDepthClear = nullptr;
  GR_D3D_Forget_Render_Target(t);
  // A stage that samples it samples white from now on, on the device too:
  // a stage only recorded as empty would be skipped by the next bind of
  // white and go on sampling the freed texture.
  for (int s = 0; s < kTextureStages; ++s) {
    if (g_TextureState.stages[s] != t) continue;
    g_TextureState.stages[s] = nullptr;
    GR_D3D_Set_Texture_Stage(s, nullptr, true);
  }
  CTexture_ReleaseD3DRecord(t);
  t->pD3D = kFreedTextureRecord;
  t->index = -1;
  MemoryManager::Free(t->pPixels);
  if (t->ownsSource) MemoryManager::Free(const_cast<uint8_t*>(t->pSource));
  // Walks the links rather than the textures, so removing the head and removing a middle entry are
  // the same assignment.
  for (CTexture** link = &s_pTextures; *link != nullptr; link = &(*link)->pNext) {
    if (*link == t) {
      *link = t->pNext;
      break;
    }
  }
  // With the pointer cleared, the next bind of white makes a new white texture instead of using
  // the deleted one.
  if (g_TextureState.pWhite == t) g_TextureState.pWhite = nullptr;
  delete t;
}

// A record from an earlier device generation belongs to a device that has been replaced, so it is
// released and built anew. A record of the current generation is left as it is, even if parts of
// it could not be created.
void CTexture_EnsureD3DObjects(CTexture* t) {
  if (t == nullptr || t->pD3D == kFreedTextureRecord) return;
  if (t->pD3D == nullptr) {
    CTexture_CreateD3DObjects(t);
  } else if (t->pD3D->generation != g_D3DState.generation) {
    CTexture_ReleaseD3DRecord(t);
    CTexture_CreateD3DObjects(t);
  }
}

// The usual way to reach device objects, creating them if needed. Null comes back for a null or
// freed texture, an invalid size or no device. A record that is returned may still have null
// views, so callers test the one they need.
D3DTextureRecord* CTexture_D3DObjects(CTexture* t) {
  CTexture_EnsureD3DObjects(t);
  return (t != nullptr && t->pD3D != kFreedTextureRecord) ? t->pD3D : nullptr;
}

bool CTexture_RAWHeader(const uint8_t* data, uint32_t size, uint32_t* width, uint32_t* height, bool* rgb565) {
  *width = *height = 0;
  *rgb565 = false;
  // The size test also keeps size - 16 below from wrapping around.
  if (data == nullptr || size < 16 || std::memcmp(data, "RAW ", 4) != 0) return false;
  *width = GameFile_U32(data + 4);
  *height = GameFile_U32(data + 8);
  *rgb565 = GameFile_U32(data + 12) == 1;
  // Computed in 64 bits, so sides up to 8192 cannot overflow it. Example: a 2 x 2 image with
  // 4-byte pixels needs 16 bytes after the 16-byte header, 32 in all.
  const uint64_t bytes = static_cast<uint64_t>(*width) * *height * (*rgb565 ? 2 : 4);
  // The header's size must fit the image bytes that follow it.
  return *width >= 1 && *height >= 1 && *width <= 8192 && *height <= 8192 && bytes <= size - 16;
}

// Expects no live record: pD3D is overwritten without a release, which is why
// CTexture_EnsureD3DObjects releases an outdated one first.
void CTexture_CreateD3DObjects(CTexture* t) {
  gpu::Device* device = g_D3DState.device;
  if (device == nullptr || t->packedSize == 0xFFFFFFFFu) return;
  // The initial pixels: an image source, else the CPU copy, else none (a
  // render target).
  int width = t->Width(), height = t->Height();
  const void* pixels = nullptr;
  if (t->pSource != nullptr) {
    uint32_t w, h;
    bool rgb565;
    // For a "RAW " source the device texture takes the size in the image header, which may differ
    // from Width() and Height().
    if (CTexture_RAWHeader(t->pSource, t->sourceSize, &w, &h, &rgb565)) {
      width = static_cast<int>(w);
      height = static_cast<int>(h);
      pixels = t->pSource + 16;
    }
    // PNG sources are decoded by the image layer when it hands them over.
  } else if (t->pPixels != nullptr) {
    pixels = t->pPixels;
  }
  const bool target = t->IsRenderTarget();
  // Zero-filled so that whatever is not created below stays null, which is how later code
  // recognises a missing view.
  D3DTextureRecord* r = static_cast<D3DTextureRecord*>(MemoryManager::Alloc(sizeof(D3DTextureRecord), __FILE__, __LINE__, MemoryFill::Zero));
  gpu::Texture2DDesc& d = r->desc;
  d.width = static_cast<uint32_t>(width);
  d.height = static_cast<uint32_t>(height);
  d.mipLevels = 1;
  d.arraySize = 1;
  d.format = t->format == TEXTURE_FORMAT_RGB565 ? gpu::Format::B5G6R5_UNorm : gpu::Format::R8G8B8A8_UNorm;
  d.sampleDesc = {1, 0};
  d.usage = gpu::Usage::Default;
  d.bindFlags = gpu::BIND_SHADER_RESOURCE | (target ? gpu::BIND_RENDER_TARGET : 0u);
  if (!GR_Check_HRESULT(device->CreateTexture2D(d, nullptr, &r->texture))) {
    if (pixels != nullptr) {
      // Bytes per row without padding: a 64 x 32 texture in 5-6-5 format has a pitch of 128 and
      // 4096 bytes in all.
      const uint32_t pitch = d.width * (t->format == TEXTURE_FORMAT_RGB565 ? 2 : 4);
      g_D3DState.context->UpdateSubresource1(r->texture, 0, nullptr, pixels, pitch, pitch * d.height, 0);
    }
    GR_Check_HRESULT(device->CreateShaderResourceView(r->texture, nullptr, &r->shaderView));
    if (target) {
      GR_Check_HRESULT(device->CreateRenderTargetView(r->texture, nullptr, &r->targetView));
      // The depth texture copies the colour description, size and sample count included, so that
      // both can be bound together. If it fails, depthView stays null and the colour target
      // remains.
      gpu::Texture2DDesc dd = d;
      dd.format = gpu::Format::D24_UNorm_S8_UInt;
      dd.bindFlags = gpu::BIND_DEPTH_STENCIL;
      if (!GR_Check_HRESULT(device->CreateTexture2D(dd, nullptr, &r->depthTexture))) {
        GR_Check_HRESULT(device->CreateDepthStencilView(r->depthTexture, nullptr, &r->depthView));
      }
    }
  }
  // The record is stamped and kept even after a failed creation, so a failure is not retried at
  // each use but only once the record is released or the generation changes.
  r->generation = g_D3DState.generation;
  t->pD3D = r;
}

// Takes tightly packed rows of width pixels, writes them to the CPU copy's top left corner and
// sends the whole copy to the device. An image larger than the texture is cropped. The result is 1
// in each case, so it tells nothing about success.
int CTexture_Upload(CTexture* t, int width, int height, const uint32_t* pixels) {
  if (t == nullptr || width <= 0 || height <= 0 || pixels == nullptr) return 1;
  const int tw = t->Width(), th = t->Height();
  if (t->format == TEXTURE_FORMAT_RGBA32 && t->pPixels != nullptr) {
    const int w = width < tw ? width : tw;
    const int h = height < th ? height : th;
    for (int y = 0; y < h; ++y) std::memcpy(t->pPixels + static_cast<size_t>(y) * tw, pixels + static_cast<size_t>(y) * width, static_cast<size_t>(w) * 4);
    // The spare edge: one column and one row beyond the image repeat its last
    // pixels, so filtering at the image's edge does not pull in garbage.
    if (w < tw) {
      // Example: a 100 x 50 image in a 128 x 64 texture fills columns 0 to 99, and column 100 then
      // repeats column 99. Row 50 below repeats row 49 in the same way.
      for (int y = 0; y < h; ++y) t->pPixels[static_cast<size_t>(y) * tw + w] = t->pPixels[static_cast<size_t>(y) * tw + w - 1];
    }
    if (h < th) {
      std::memcpy(t->pPixels + static_cast<size_t>(h) * tw, t->pPixels + static_cast<size_t>(h - 1) * tw, static_cast<size_t>(w) * 4);
    }
    // The row copy above covers only w pixels, so the corner where the spare column and row meet
    // is filled separately from the image's last pixel.
    if (w < tw && h < th) t->pPixels[static_cast<size_t>(h) * tw + w] = t->pPixels[static_cast<size_t>(h - 1) * tw + w - 1];
  }
  const D3DTextureRecord* r = CTexture_D3DObjects(t);
  if (r != nullptr && r->texture != nullptr && t->pPixels != nullptr && g_D3DState.context != nullptr) {
    g_D3DState.context->UpdateSubresource1(r->texture, 0, nullptr, t->pPixels, static_cast<uint32_t>(tw) * 4,
                                           static_cast<uint32_t>(tw * th) * 4, 0);
  }
  return 1;
}

// Sends a changed rectangle of the CPU copy to the device; the caller has already edited pPixels.
// Returns 0 only when there is no CPU copy.
int CTexture_UpdateRect(CTexture* t, int x, int y, int w, int h) {
  if (t == nullptr || t->pPixels == nullptr) return 0;
  // Without device objects there is nothing to update: when they are made later, they start from
  // the CPU copy, edits included.
  if (t->pD3D == nullptr || t->pD3D == kFreedTextureRecord || t->pD3D->texture == nullptr || g_D3DState.context == nullptr) return 1;
  const int tw = t->Width(), th = t->Height();
  // The far edges are taken before x and y are clamped, so a rectangle hanging over the left side
  // shrinks instead of shifting: x -5 with w 20 covers columns 0 to 14.
  int right = x + w, bottom = y + h;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (right > tw) right = tw;
  if (bottom > th) bottom = th;
  if (right <= x || bottom <= y) return 1;
  const int cw = right - x, ch = bottom - y;
  // The rows are gathered into a block of their own so that the pitch equals the clipped width.
  // The block is freed right after the update call, which must therefore have read it by the time
  // it returns.
  uint32_t* block = static_cast<uint32_t*>(MemoryManager::Alloc(static_cast<uint32_t>(cw * ch) * 4, __FILE__, __LINE__, MemoryFill::Uninitialised));
  for (int r = 0; r < ch; ++r) std::memcpy(block + static_cast<size_t>(r) * cw, t->pPixels + static_cast<size_t>(y + r) * tw + x, static_cast<size_t>(cw) * 4);
  // Right and bottom are exclusive, and the depth range 0 to 1 selects the single layer of a 2D
  // texture.
  const gpu::Box box = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0, static_cast<uint32_t>(right), static_cast<uint32_t>(bottom), 1};
  g_D3DState.context->UpdateSubresource1(t->pD3D->texture, 0, &box, block, static_cast<uint32_t>(cw) * 4, static_cast<uint32_t>(cw * ch) * 4, 0);
  MemoryManager::Free(block);
  return 1;
}

void GR_D3D_Create_White_Texture() {
  g_TextureState.pWhite = CTexture_Create(16, 16, 1, 0, TEXTURE_FORMAT_RGBA32);
  uint32_t pixels[256];
  for (uint32_t& p : pixels) p = 0xFFFFFFFFu;
  CTexture_Upload(g_TextureState.pWhite, 16, 16, pixels);
}

int GR_D3D_Get_Max_Texture_Size() { return 4096; }

// --- Stages ------------------------------------------------------------------

// The white texture, made when first bound.
static gpu::ShaderResourceView* WhiteView() {
  if (g_TextureState.pWhite == nullptr) GR_D3D_Create_White_Texture();
  const D3DTextureRecord* r = CTexture_D3DObjects(g_TextureState.pWhite);
  return r != nullptr ? r->shaderView : nullptr;
}

// Records the texture for the stage and binds its view, or white for null. Without force, a bind
// of the recorded texture is skipped, so force is needed whenever the view behind an unchanged
// pointer has been replaced.
void GR_D3D_Set_Texture_Stage(int stage, CTexture* texture, bool force) {
  if (stage < 0 || stage >= kTextureStages) return;
  if (!force) {
    if (g_TextureState.stages[stage] == texture) return;
    // A texture being drawn into is not sampled at the same time.
    if (texture != nullptr && g_TextureState.renderTargetTop >= 1) {
      const RenderTargetEntry& top = g_TextureState.renderTargetStack[g_TextureState.renderTargetTop];
      if (top.depth == texture) return;
      for (CTexture* c : top.colour) {
        if (c == texture) return;
      }
    }
  }
  // Checked before the stage is recorded, so the record does not claim a bind that the device
  // never got.
  if (!GR_D3D_Ready()) return;
  // The window's back buffer cannot be sampled: the screen target leaves it.
  if (texture != nullptr && texture == g_Device.pScreenTarget) GR_D3D_Screen_Leave_Window();
  g_TextureState.stages[stage] = texture;
  gpu::ShaderResourceView* view = nullptr;
  if (texture == nullptr) {
    view = WhiteView();
  } else {
    ++g_TextureState.bindCount;
    if (const D3DTextureRecord* r = CTexture_D3DObjects(texture)) view = r->shaderView;
    if (view == nullptr) {
      view = WhiteView();
      // White is what the stage really samples now, so the record says null. A later bind of the
      // same texture is then tried again rather than skipped as already bound.
      g_TextureState.stages[stage] = nullptr;
    }
  }
  g_D3DState.context->PSSetShaderResources(static_cast<uint32_t>(stage), 1, &view);
}

void GR_D3D_Set_Texture(int stage, CTexture* texture) { GR_D3D_Set_Texture_Stage(stage, texture, false); }

void GR_D3D_Unbind_All_Stages() {
  if (!GR_D3D_Ready()) return;
  gpu::ShaderResourceView* view = WhiteView();
  for (int i = 0; i < kTextureStages; ++i) {
    g_TextureState.stages[i] = nullptr;
    g_D3DState.context->PSSetShaderResources(static_cast<uint32_t>(i), 1, &view);
  }
}

// --- Render targets ------------------------------------------------------------

int GR_D3D_Push_Render_Target() {
  // Nine entries allow eight pushes. The new level starts as a copy of the one below, so the bound
  // targets do not change and no device call is needed.
  if (g_TextureState.renderTargetTop >= kRenderTargetStackSize - 1) return 0;
  ++g_TextureState.renderTargetTop;
  g_TextureState.renderTargetStack[g_TextureState.renderTargetTop] = g_TextureState.renderTargetStack[g_TextureState.renderTargetTop - 1];
  return 1;
}

int GR_D3D_Pop_Render_Target() {
  // Batched draws belong to the targets bound now, so they are sent before the level changes. The
  // other functions that alter the stack's targets and rebind them flush for the same reason.
  GR_D3D_Flush_Batch();
  if (g_TextureState.renderTargetTop > 0) --g_TextureState.renderTargetTop;
  GR_D3D_Apply_Render_Targets();
  return 1;
}

int GR_D3D_Render_Target_Level() { return g_TextureState.renderTargetTop; }

void GR_D3D_Remove_Render_Target(int level) {
  if (level < 1 || level > g_TextureState.renderTargetTop) return;
  GR_D3D_Flush_Batch();
  // Example: with the top at 3, removing level 1 moves level 2 to 1 and 3 to 2, and the top
  // becomes 2. Level 0 cannot be removed.
  for (int i = level; i < g_TextureState.renderTargetTop; ++i) {
    g_TextureState.renderTargetStack[i] = g_TextureState.renderTargetStack[i + 1];
  }
  --g_TextureState.renderTargetTop;
  GR_D3D_Apply_Render_Targets();
}

int GR_D3D_Set_Render_Target(int slot, CTexture* texture) {
  GR_D3D_Flush_Batch();
  if (slot < 0 || slot > 3) return 0;
  RenderTargetEntry& e = g_TextureState.renderTargetStack[g_TextureState.renderTargetTop];
  e.colour[slot] = texture;
  // Depth follows colour slot 0; setting slots 1 to 3 leaves the depth target alone.
  if (slot == 0) e.depth = texture;
  GR_D3D_Apply_Render_Targets();
  return 1;
}

// While higher levels are in use the device stays on the top one, and this change shows once the
// stack is back at level 0.
void GR_D3D_Set_Base_Render_Target(CTexture* texture) {
  GR_D3D_Flush_Batch();
  RenderTargetEntry& e = g_TextureState.renderTargetStack[0];
  e.colour[0] = texture;
  e.depth = texture;
  GR_D3D_Apply_Render_Targets();
}

// Binds the top level of the stack to the device. Call it after any change to that level, since
// editing the entry alone does not reach the device.
void GR_D3D_Apply_Render_Targets() {
  if (!GR_D3D_Ready()) return;
  const RenderTargetEntry& e = g_TextureState.renderTargetStack[g_TextureState.renderTargetTop];
  gpu::RenderTargetView* views[4] = {};
  bool any = false;
  for (int i = 0; i < 4; ++i) {
    CTexture* t = e.colour[i];
    if (t == nullptr) continue;
    if (const D3DTextureRecord* r = CTexture_D3DObjects(t)) views[i] = r->targetView;
    any = any || views[i] != nullptr;
    for (int s = 0; s < kTextureStages; ++s) {
      // A texture cannot be sampled while it is drawn into, so stages that hold a new target are
      // switched to white before it is bound.
      if (g_TextureState.stages[s] == t) GR_D3D_Set_Texture_Stage(s, nullptr, true);
    }
  }
  gpu::DepthStencilView* depth = nullptr;
  if (const D3DTextureRecord* r = CTexture_D3DObjects(e.depth)) depth = r->depthView;
  // With neither a colour nor a depth view, drawing goes to the host's own target and depth
  // buffer.
  if (!any && depth == nullptr) {
    gpu::RenderTargetView* host = g_D3DState.hostView;
    g_D3DState.context->OMSetRenderTargets(1, &host, g_D3DState.hostDepthView);
  } else {
    // All four slots are passed, nulls included, so targets left from an earlier level are
    // unbound.
    g_D3DState.context->OMSetRenderTargets(4, views, depth);
  }
}

void GR_D3D_Replace_Render_Target(CTexture* texture, CTexture* replacement) {
  GR_D3D_Flush_Batch();
  bool current = false;
  for (int i = 0; i <= g_TextureState.renderTargetTop; ++i) {
    RenderTargetEntry& e = g_TextureState.renderTargetStack[i];
    bool found = false;
    for (CTexture*& c : e.colour) {
      if (c != texture) continue;
      c = replacement;
      found = true;
    }
    if (e.depth == texture) {
      e.depth = replacement;
      found = true;
    }
    current = current || (found && i == g_TextureState.renderTargetTop);
  }
  // Lower levels need no device call; they are bound when the stack returns to them.
  if (current) GR_D3D_Apply_Render_Targets();
}

// Only edits the stack. The device keeps its current binding until GR_D3D_Apply_Render_Targets
// runs again.
void GR_D3D_Forget_Render_Target(CTexture* texture) {
  for (int i = 0; i <= g_TextureState.renderTargetTop; ++i) {
    RenderTargetEntry& e = g_TextureState.renderTargetStack[i];
    for (CTexture*& c : e.colour) {
      if (c == texture) c = nullptr;
    }
    if (e.depth == texture) e.depth = nullptr;
  }
}

// --- Owed copies -----------------------------------------------------------------

namespace {
// Valid only together with pOwedCopy, which is tested before this is read.
CTexture* s_pOwedFrom = nullptr;  // the texture holding the pixels it is owed

// The exchange swaps texture and views but not desc, so the descriptions must agree for each
// record to stay true afterwards.
bool SameStore(const D3DTextureRecord* a, const D3DTextureRecord* b) {
  return a->desc.width == b->desc.width && a->desc.height == b->desc.height && a->desc.format == b->desc.format &&
         a->generation == b->generation;
}

bool Exchangeable(const D3DTextureRecord* r) {
  return r != nullptr && r->texture != nullptr && r->shaderView != nullptr && r->targetView != nullptr &&
         r->generation == g_D3DState.generation;
}
}  // namespace

// Copies the owed pixels into the texture they belong to and ends the debt. The debt is cleared
// even when the copy cannot be made.
void CTexture_PayOwedCopy() {
  CTexture* const to = g_TextureState.pOwedCopy;
  CTexture* const from = s_pOwedFrom;
  g_TextureState.pOwedCopy = s_pOwedFrom = nullptr;
  if (to == nullptr || g_D3DState.context == nullptr) return;
  // Reads the records directly instead of through CTexture_D3DObjects: freshly made objects would
  // not hold the owed pixels, so copying them would be pointless.
  const D3DTextureRecord* const t = to->pD3D;
  const D3DTextureRecord* const f = from->pD3D;
  if (t == kFreedTextureRecord || f == kFreedTextureRecord || !Exchangeable(t) || !Exchangeable(f)) return;
  g_D3DState.context->CopySubresourceRegion(t->texture, 0, 0, 0, 0, f->texture, 0, nullptr);
}

void CTexture_BeforeRead(CTexture* t) {
  if (t == nullptr) return;
  if (t == g_TextureState.pOwedCopy) CTexture_PayOwedCopy();
  if (t == g_Device.pScreenTarget) GR_D3D_Screen_Leave_Window();
}

// Call before t's pixels change; whole means that all of them will be replaced. If t holds pixels
// owed to another texture, they are copied out first. If t is itself owed, a whole write makes the
// copy needless, while a partial one needs it underneath.
void CTexture_BeforeWrite(CTexture* t, bool whole) {
  if (t != nullptr && t == g_TextureState.pShownFrame) g_TextureState.pShownFrame = nullptr;
  if (t == nullptr || g_TextureState.pOwedCopy == nullptr) return;
  if (t == s_pOwedFrom) {
    CTexture_PayOwedCopy();
  } else if (t == g_TextureState.pOwedCopy) {
    if (whole) {
      g_TextureState.pOwedCopy = s_pOwedFrom = nullptr;
    } else {
      CTexture_PayOwedCopy();
    }
  }
}

// A release counts as a whole write: pixels owed to this texture are dropped, and pixels it holds
// for another are delivered.
void CTexture_BeforeRelease(CTexture* t) { CTexture_BeforeWrite(t, true); }

namespace {
void PayOwedDepthClear() {
  CTexture* const t = g_TextureState.pOwedDepthClear;
  g_TextureState.pOwedDepthClear = nullptr;
  const D3DTextureRecord* r = t != nullptr && t->pD3D != kFreedTextureRecord ? t->pD3D : nullptr;
  if (r == nullptr || r->depthView == nullptr || g_D3DState.context == nullptr) return;
  g_D3DState.context->ClearDepthStencilView(r->depthView, gpu::CLEAR_DEPTH | gpu::CLEAR_STENCIL, 1.0f, 0);
}
}  // namespace

// Only one clear can wait. A clear owed to another texture is carried out now, while repeated
// clears of the same texture merge into one.
void CTexture_OweDepthClear(CTexture* t) {
  if (g_TextureState.pOwedDepthClear != t) PayOwedDepthClear();
  g_TextureState.pOwedDepthClear = t;
}

// Draws that test neither depth nor stencil leave the clear waiting, so a target that never needs
// it is never cleared.
void CTexture_BeforeDepthDraw(bool testsDepthOrStencil) {
  if (!testsDepthOrStencil) return;
  const RenderTargetEntry& top = g_TextureState.renderTargetStack[g_TextureState.renderTargetTop];
  // The window's back buffer has no depth or stencil of the screen target's.
  if (top.depth == g_Device.pScreenTarget) GR_D3D_Screen_Leave_Window();
  if (top.depth == g_TextureState.pOwedDepthClear) PayOwedDepthClear();
}

void CTexture_BeforeDraw() {
  for (CTexture* stage : g_TextureState.stages) CTexture_BeforeRead(stage);
  // A draw may cover only part of its target, so the write is not announced as whole and an owed
  // copy is made first.
  for (CTexture* c : g_TextureState.renderTargetStack[g_TextureState.renderTargetTop].colour) CTexture_BeforeWrite(c, false);
}

// Gives target the pixels of source without copying: the two swap stores, and source is owed a
// copy back from target. If source is overwritten whole or released before it is read, that copy
// never happens. On false no stores were swapped, and target does not have the pixels.
bool CTexture_ExchangeStores(CTexture* source, CTexture* target) {
  if (source == nullptr || target == nullptr || source == target || !source->IsRenderTarget() || !target->IsRenderTarget() ||
      g_D3DState.context == nullptr) {
    return false;
  }
  D3DTextureRecord* const a = CTexture_D3DObjects(source);
  D3DTextureRecord* const b = CTexture_D3DObjects(target);
  if (!Exchangeable(a) || !Exchangeable(b) || !SameStore(a, b)) return false;
  // Batched draws were meant for the stores as they are assigned now, so they must run before the
  // swap.
  GR_D3D_Flush_Batch();
  // A shown frame whose store moves away is no longer the screen target's.
  if (g_TextureState.pShownFrame == source) g_TextureState.pShownFrame = nullptr;
  // Another pair's copy is made first; this pair's own is moot (the target
  // is overwritten whole).
  CTexture_BeforeRead(source);
  CTexture_BeforeWrite(target, true);
  // Only one owed copy can be recorded, so a debt between two other textures is settled before the
  // new one replaces it.
  CTexture_PayOwedCopy();
  // Texture and views move together because the views refer to that texture. The depth objects
  // stay where they are.
  std::swap(a->texture, b->texture);
  std::swap(a->shaderView, b->shaderView);
  std::swap(a->targetView, b->targetView);
  g_TextureState.pOwedCopy = source;
  s_pOwedFrom = target;
  // The device still holds the views as they were bound.
  CTexture_Rebind(source, target);
  return true;
}

// Binds again wherever a or b is in use, because their CTexture pointers are unchanged while the
// views behind them are not.
void CTexture_Rebind(const CTexture* a, const CTexture* b) {
  for (int s = 0; s < kTextureStages; ++s) {
    const CTexture* const stage = g_TextureState.stages[s];
    if (stage != nullptr && (stage == a || stage == b)) GR_D3D_Set_Texture_Stage(s, g_TextureState.stages[s], true);
  }
  for (const CTexture* c : g_TextureState.renderTargetStack[g_TextureState.renderTargetTop].colour) {
    if (c != nullptr && (c == a || c == b)) {
      GR_D3D_Apply_Render_Targets();
      // One call binds all four colour slots, so the first match is enough.
      return;
    }
  }
}
