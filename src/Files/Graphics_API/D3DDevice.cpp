#include "Files/Graphics_API/D3DDeviceM.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/GameFile.h"
#include "Files/Base/Matrix.h"
#include "Files/Base/Timing.h"
#include "Files/Host/Scallenwick_State.h"
#include "Files/Profiler/Profiler.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/D3DStatesM.h"
#include "Files/Graphics_API/ShadersM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Memory/MemoryManager.h"

D3DDeviceState g_D3DState;
DeviceState g_Device;

namespace {
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void SetIdentity(int slot) { GR_D3D_Set_Matrix(slot, kIdentity); }
}  // namespace

bool GR_D3D_Ready() { return g_D3DState.device != nullptr && g_D3DState.context != nullptr && g_D3DState.ready != 0; }

bool GR_D3D_In_Frame() { return g_D3DState.inFrame != 0; }

bool GR_Check_HRESULT(gpu::HRESULT hr) {
  if (hr >= 0) return false;
  char text[64];
  std::snprintf(text, sizeof(text), "Win32 function failed: HRESULT: 0x%x", static_cast<unsigned>(hr));
  Console_PrintMessage(text);
  return true;
}

void Display_SetSizeFromHost(int32_t hostWidth, int32_t hostHeight) {
  const int32_t larger = hostWidth > hostHeight ? hostWidth : hostHeight;
  const int32_t smaller = hostWidth > hostHeight ? hostHeight : hostWidth;
  if (g_Device.displayOrientation == 1 || g_Device.displayOrientation == 2) {
    g_Device.displayWidth = larger;
    g_Device.displayHeight = smaller;
  } else {
    g_Device.displayWidth = smaller;
    g_Device.displayHeight = larger;
  }
}

// --- Matrices --------------------------------------------------------------------

void GR_D3D_Get_Matrix(int slot, float* out) {
  if (slot < 0 || slot > 2) return;
  std::memcpy(out, g_Device.matrices[slot], 64);
}

void GR_D3D_Set_Matrix(int slot, const float* m) {
  if (!GR_D3D_Ready() || slot < 0 || slot > 2) return;
  GR_D3D_Flush_Batch();
  std::memcpy(g_Device.matrices[slot], m, 64);
  Matrix_Multiply(g_Device.matrices[MATRIX_WORLD_VIEW], g_Device.matrices[MATRIX_WORLD], g_Device.matrices[MATRIX_VIEW]);
  Matrix_Multiply(g_Device.matrices[MATRIX_WORLD_VIEW_PROJECTION], g_Device.matrices[MATRIX_WORLD_VIEW], g_Device.matrices[MATRIX_PROJECTION]);
  GR_Shader_Write_Current_Matrices();
  GR_D3D_Mark_Dirty(D3D_DIRTY_MATRICES);
}

// --- Frames ----------------------------------------------------------------------

// The profiler's stages of the frame's start and end.
constexpr int32_t kProfileStage = 6;
constexpr int32_t kProfileStartFrame = 25;
constexpr int32_t kProfileEndFrame = 26;

int GR_D3D_Start_Frame() {
  if (!GR_D3D_Ready()) return 0;
  const ProfiledSection section(kProfileStage, kProfileStartFrame);
  GR_D3D_Begin_Frame();
  return 1;
}

void GR_D3D_Begin_Frame() {
  if (g_D3DState.inFrame || !GR_D3D_Ready()) return;
  GR_D3D_Unbind_All_Stages();
  // The frame starts on the screen target, under any surface that game code
  // left set as the target, which stays it.
  GR_D3D_Set_Base_Render_Target(g_Device.pScreenTarget);
  g_D3DState.inFrame = 1;
}


int GR_D3D_Finish_Frame(int present) {
  if (!GR_D3D_Ready()) return 0;
  const ProfiledSection section(kProfileStage, kProfileEndFrame);
  GR_D3D_End_Frame();
  const int64_t presentStart = Timing_Time();
  if (present) GR_D3D_Present();
  g_Device.presentTime = Timing_Time() - presentStart;
  return 1;
}

void GR_D3D_End_Frame() {
  if (!g_D3DState.inFrame) return;
  GR_D3D_Flush_Batch();
  GR_D3D_Reset_Batch();
  g_D3DState.inFrame = 0;
}

int GR_D3D_Present() {
  GR_D3D_Present_Screen();
  return 1;
}

// --- Device objects --------------------------------------------------------------------

int GR_D3D_Create_Device_Objects(void*, int, int, uint32_t flags) {
  GR_D3D_Recreate_Device_Objects();
  g_Device.interpolate = (flags & 0x8) != 0;
  g_Device.keepAspect = (flags & kGraphicsFlagKeepAspect) != 0;
  return 1;
}

int GR_D3D_Recreate_Device_Objects() {
  if (g_D3DState.device == nullptr || g_D3DState.context == nullptr) return 0;
  // The device's own messages (shader compile logs) go to the console.
  gpu::SetMessageSink(Console_PrintMessage);
  GR_D3D_Create_Screen_Targets();
  GR_D3D_Create_Shaders();
  GR_Shader_Restore_All();
  GR_D3D_Mark_Dirty(D3D_DIRTY_ALL);
  g_D3DState.ready = 1;
  // A new context starts with nothing bound: give it the last viewport.
  const D3DViewportRecord v = g_Device.viewport;
  GR_D3D_Apply_Viewport(v.x, v.y, v.w, v.h);
  return 1;
}

void GR_D3D_Release_Device() {
  GR_D3D_Reset_Batch();
  if (g_D3DState.context != nullptr) g_D3DState.context->ClearState();
  g_D3DState.device = nullptr;
  g_D3DState.context = nullptr;
  GR_D3D_Free_Screen_Targets();
  GR_D3D_Release_Shaders();
  GR_Shader_Release_All();
  CTexture_ReleaseAllD3DObjects();
  GR_D3D_Release_States_And_Buffers();
  for (CTexture*& stage : g_TextureState.stages) stage = nullptr;
  g_D3DState.ready = 0;
  g_D3DState.inFrame = 0;
}

void GR_D3D_Shutdown_Device() {
  GR_D3D_Reset_Batch();
  GR_D3D_Free_Screen_Targets();
  GR_D3D_Release_Shaders();
  GR_Shader_Release_All();
  GR_D3D_Release_States_And_Buffers();
  if (g_D3DState.context != nullptr) g_D3DState.context->ClearState();
  g_D3DState.ready = 0;
  g_D3DState.inFrame = 0;
}

void GR_D3D_Create_Screen_Targets() {
  GR_D3D_Free_Screen_Targets();
  // The white texture is made when a stage first needs it.
  GR_D3D_Recreate_Screen_Target();
}

namespace {
void ForgetWindow();
}  // namespace

void GR_D3D_Recreate_Screen_Target() {
  ForgetWindow();
  // A frame in progress goes on drawing into the screen target: the new one
  // takes the old one's places in the render-target stack.
  bool bound[kRenderTargetStackSize][5] = {};
  bool any = false;
  if (g_Device.pScreenTarget != nullptr) {
    for (int i = 0; i <= g_TextureState.renderTargetTop; ++i) {
      for (int slot = 0; slot < 4; ++slot) bound[i][slot] = g_TextureState.renderTargetStack[i].colour[slot] == g_Device.pScreenTarget;
      bound[i][4] = g_TextureState.renderTargetStack[i].depth == g_Device.pScreenTarget;
      for (const bool b : bound[i]) any = any || b;
    }
    CTexture_Free(g_Device.pScreenTarget);
    g_Device.pScreenTarget = nullptr;
  }
  g_Device.pScreenTarget = CTexture_Create(g_Device.displayWidth, g_Device.displayHeight, 1, TEXTURE_FLAG_RENDER_TARGET, TEXTURE_FORMAT_RGBA32);
  CTexture_EnsureD3DObjects(g_Device.pScreenTarget);
  if (!any) return;
  for (int i = 0; i <= g_TextureState.renderTargetTop; ++i) {
    for (int slot = 0; slot < 4; ++slot) {
      if (bound[i][slot]) g_TextureState.renderTargetStack[i].colour[slot] = g_Device.pScreenTarget;
    }
    if (bound[i][4]) g_TextureState.renderTargetStack[i].depth = g_Device.pScreenTarget;
  }
  GR_D3D_Apply_Render_Targets();
}

// --- The window's back buffer as the screen target ---------------------------------------

namespace {

// The screen target's own store while the window's back buffer stands in
// for it, and the back buffer (made at the window's size).
struct WindowStore {
  gpu::Texture2D* backBuffer = nullptr;
  gpu::RenderTargetView* backView = nullptr;
  gpu::Texture2D* ownTexture = nullptr;
  gpu::ShaderResourceView* ownShaderView = nullptr;
  gpu::RenderTargetView* ownTargetView = nullptr;
  bool inWindow = false;
  bool drawing = false;  // the back buffer holds this frame's drawing (not yet presented)
  bool refused = false;  // a frame drawn in the window was read
};
WindowStore s_Window;

// The screen target takes its own store back; with keepPixels the window's
// pixels are copied into it first.
void LeaveWindow(bool keepPixels) {
  if (!s_Window.inWindow) return;
  D3DTextureRecord* const r = g_Device.pScreenTarget != nullptr ? g_Device.pScreenTarget->pD3D : nullptr;
  s_Window.inWindow = false;
  g_TextureState.screenInWindow = false;
  if (r == nullptr) return;
  if (keepPixels && g_D3DState.context != nullptr) {
    g_D3DState.context->CopySubresourceRegion(s_Window.ownTexture, 0, 0, 0, 0, s_Window.backBuffer, 0, nullptr);
  }
  r->texture = s_Window.ownTexture;
  r->shaderView = s_Window.ownShaderView;
  r->targetView = s_Window.ownTargetView;
  s_Window.ownTexture = nullptr;
  s_Window.ownShaderView = nullptr;
  s_Window.ownTargetView = nullptr;
  CTexture_Rebind(g_Device.pScreenTarget, nullptr);
}

bool EnterWindow(bool needsAlpha) {
  D3DTextureRecord* const r = CTexture_D3DObjects(g_Device.pScreenTarget);
  if (r == nullptr || r->texture == nullptr || r->targetView == nullptr) return false;
  const uint32_t w = r->desc.width, h = r->desc.height;
  if (w != g_D3DState.windowWidth || h != g_D3DState.windowHeight) return false;
  if (s_Window.backBuffer == nullptr || s_Window.backBuffer->GetDesc().width != w || s_Window.backBuffer->GetDesc().height != h) {
    ReleaseObject(s_Window.backView);
    ReleaseObject(s_Window.backBuffer);
    if (GR_Check_HRESULT(g_D3DState.device->CreateBackBuffer(w, h, &s_Window.backBuffer))) return false;
    if (GR_Check_HRESULT(g_D3DState.device->CreateRenderTargetView(s_Window.backBuffer, nullptr, &s_Window.backView))) {
      ReleaseObject(s_Window.backBuffer);
      return false;
    }
  }
  if (needsAlpha && !s_Window.backBuffer->KeepsAlpha()) return false;
  // A copy owed to or from the screen target is made from its own store.
  CTexture_BeforeRead(g_Device.pScreenTarget);
  CTexture_BeforeWrite(g_Device.pScreenTarget, false);
  s_Window.ownTexture = r->texture;
  s_Window.ownShaderView = r->shaderView;
  s_Window.ownTargetView = r->targetView;
  r->texture = s_Window.backBuffer;
  r->shaderView = nullptr;
  r->targetView = s_Window.backView;
  s_Window.inWindow = true;
  g_TextureState.screenInWindow = true;
  CTexture_Rebind(g_Device.pScreenTarget, nullptr);
  return true;
}

// The screen target's own store back, the back buffer released.
void ForgetWindow() {
  LeaveWindow(false);
  ReleaseObject(s_Window.backView);
  ReleaseObject(s_Window.backBuffer);
}

}  // namespace

bool GR_D3D_Window_Takes_Frames() {
  return !s_Window.refused && g_D3DState.presentOnDemand != 0 && g_D3DState.windowWidth > 0 && GR_D3D_Ready() &&
         g_Device.pScreenTarget != nullptr;
}

bool GR_D3D_Screen_To_Window(bool wanted, bool needsAlpha) {
  bool may = wanted && GR_D3D_Window_Takes_Frames();
  // A frame already in the window stays there while the window keeps its
  // size and, where the game needs it, has alpha.
  if (may && s_Window.inWindow) {
    const gpu::Texture2DDesc& d = s_Window.backBuffer->GetDesc();
    may = d.width == g_D3DState.windowWidth && d.height == g_D3DState.windowHeight &&
          (!needsAlpha || s_Window.backBuffer->KeepsAlpha());
  }
  if (may != s_Window.inWindow) {
    GR_D3D_Flush_Batch();
    if (may) {
      may = EnterWindow(needsAlpha);
    } else {
      LeaveWindow(false);
    }
  }
  s_Window.drawing = may;
  return may;
}

void GR_D3D_Screen_Leave_Window() {
  if (!s_Window.inWindow) return;
  LeaveWindow(true);
  s_Window.refused = true;
}

void GR_D3D_Screen_Give_Window(CTexture* surface) {
  if (!s_Window.inWindow) return;
  // After the present the back buffer holds nothing of the frame: the next
  // frame leaves the window without its pixels.
  if (!s_Window.drawing) {
    s_Window.refused = true;
    return;
  }
  GR_D3D_Flush_Batch();
  D3DTextureRecord* const r = CTexture_D3DObjects(surface);
  const gpu::Texture2DDesc& back = s_Window.backBuffer->GetDesc();
  if (r != nullptr && r->texture != nullptr && r->desc.width == back.width && r->desc.height == back.height) {
    CTexture_BeforeWrite(surface, true);
    g_D3DState.context->CopySubresourceRegion(r->texture, 0, 0, 0, 0, s_Window.backBuffer, 0, nullptr);
  }
  GR_D3D_Screen_Leave_Window();
}

void GR_D3D_Copy_Screen_Target(CTexture* to) { GR_D3D_Copy_Texture(to, g_Device.pScreenTarget); }

void GR_D3D_Copy_Texture(CTexture* to, CTexture* texture) {
  if (texture == nullptr || to == nullptr || texture == to || g_D3DState.context == nullptr) return;
  GR_D3D_Flush_Batch();
  // A frame in the window comes out of it, with its pixels, first.
  CTexture_BeforeRead(texture);
  const D3DTextureRecord* const from = CTexture_D3DObjects(texture);
  const D3DTextureRecord* const r = CTexture_D3DObjects(to);
  if (from == nullptr || r == nullptr || from->texture == nullptr || r->texture == nullptr ||
      from->desc.width != r->desc.width || from->desc.height != r->desc.height) {
    return;
  }
  CTexture_BeforeWrite(to, true);
  g_D3DState.context->CopySubresourceRegion(r->texture, 0, 0, 0, 0, from->texture, 0, nullptr);
}

void GR_D3D_Free_Screen_Targets() {
  ForgetWindow();
  if (g_TextureState.pWhite != nullptr) CTexture_Free(g_TextureState.pWhite);
  g_TextureState.pWhite = nullptr;
  if (g_Device.pScreenTarget != nullptr) CTexture_Free(g_Device.pScreenTarget);
  g_Device.pScreenTarget = nullptr;
}

// --- Viewport and clearing -------------------------------------------------------------

void GR_D3D_Apply_Viewport(int x, int y, int w, int h) {
  g_Device.viewport = {x, y, w, h};
  if (!GR_D3D_Ready()) return;
  const gpu::Viewport vp = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h), 0.0f, 1.0f};
  g_D3DState.context->RSSetViewports(1, &vp);
  // Far edges held at the ends of the integer range (a port far off).
  const auto end = [](int start, int size) {
    return int(std::clamp<int64_t>(int64_t(start) + size, INT32_MIN, INT32_MAX));
  };
  const gpu::Rect r = {x, y, end(x, w), end(y, h)};
  g_D3DState.context->RSSetScissorRects(1, &r);
}

void GR_D3D_Clear(uint32_t colour, uint32_t flags, float depth) {
  if (!GR_D3D_Ready() || flags == 0) return;
  const RenderTargetEntry& top = g_TextureState.renderTargetStack[g_TextureState.renderTargetTop];
  gpu::RenderTargetView* views[4] = {};
  CTexture* targets[4] = {};
  int count = 0;
  int tw = g_Device.displayWidth, th = g_Device.displayHeight;
  for (CTexture* t : top.colour) {
    if (t == nullptr) continue;
    const D3DTextureRecord* r = CTexture_D3DObjects(t);
    if (count == 0) {
      tw = t->Width();
      th = t->Height();
    }
    targets[count] = t;
    views[count++] = r != nullptr ? r->targetView : nullptr;
  }
  gpu::DepthStencilView* depthView = nullptr;
  if (const D3DTextureRecord* r = CTexture_D3DObjects(top.depth)) depthView = r->depthView;
  if (count == 0) {
    views[0] = g_D3DState.hostView;
    depthView = g_D3DState.hostDepthView;
    count = 1;
  }
  const D3DViewportRecord& vp = g_Device.viewport;
  if (vp.x == 0 && vp.y == 0 && vp.w == tw && vp.h == th) {
    GR_D3D_Flush_Batch();
    if (flags & 1) {
      for (int i = 0; i < count; ++i) CTexture_BeforeWrite(targets[i], true);
      const float rgba[4] = {static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                             static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>((colour >> 24) & 0xFF) / 255.0f};
      for (int i = 0; i < count; ++i) {
        if (views[i] != nullptr) g_D3DState.context->ClearRenderTargetView(views[i], rgba);
      }
    }
    if ((flags & 2) && depthView != nullptr) {
      if (top.colour[0] != nullptr && top.depth != nullptr) {
        CTexture_OweDepthClear(top.depth);
      } else {
        g_D3DState.context->ClearDepthStencilView(depthView, gpu::CLEAR_DEPTH | gpu::CLEAR_STENCIL, 1.0f, 0);
      }
    }
    return;
  }
  // Only the viewport: draw a quad over it with the states a clear needs.
  float saved[3][16];
  for (int s = 0; s < 3; ++s) GR_D3D_Get_Matrix(s, saved[s]);
  GR_D3D_Save_States();
  for (int s = 0; s < 3; ++s) SetIdentity(s);
  GR_D3D_Apply_Render_State(8, 0);
  GR_D3D_Apply_Render_State(5, 0);
  GR_D3D_Apply_Render_State(12, 0);
  GR_D3D_Apply_Render_State(24, (flags & 1) ? 15 : 0);
  if (flags & 2) {
    GR_D3D_Apply_Render_State(1, 1);
    GR_D3D_Apply_Render_State(9, 8);
    GR_D3D_Apply_Render_State(4, 1);
  } else {
    GR_D3D_Apply_Render_State(1, 0);
  }
  const bool several = count > 1 && top.colour[0] != nullptr;
  if (several) GR_D3D_Push_Render_Target();
  for (int i = 0; i < count; ++i) {
    if (several) GR_D3D_Set_Render_Target(0, targets[i]);
    VertexPC* v = static_cast<VertexPC*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLESTRIP, nullptr, 16, 4));
    if (v != nullptr) {
      const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
      for (int k = 0; k < 4; ++k) v[k] = {corners[k][0], corners[k][1], depth, colour};
    }
    GR_D3D_Flush_Batch();
  }
  if (several) GR_D3D_Pop_Render_Target();
  for (int s = 0; s < 3; ++s) GR_D3D_Set_Matrix(s, saved[s]);
  GR_D3D_Restore_States();
  // Drawn with matrices of its own: the view's world rectangle is stale.
  g_Device.worldBoundsValid = 0;
}

// --- Copying a texture onto the target --------------------------------------------------------

namespace {

// Whether the world x view x projection matrix puts the room rectangle
// (x, y, w, h) at depth z exactly over clip space, top-left corner first and
// unturned, so that every pixel centre of the target samples the texel below
// it. A corner may sit a small part of a pixel off: the pixel centres and the
// texels they pick stay the same.
bool CoversClipSpace(float x, float y, float w, float h, float z, int tw, int th) {
  const float* m = g_Device.matrices[MATRIX_WORLD_VIEW_PROJECTION];
  const float corners[4][4] = {{x, y, -1, 1}, {x + w, y, 1, 1}, {x, y + h, -1, -1}, {x + w, y + h, 1, -1}};
  const double slackX = 1.0 / (16.0 * tw), slackY = 1.0 / (16.0 * th);
  for (const auto& c : corners) {
    const double cx = double(c[0]) * m[0] + double(c[1]) * m[4] + double(z) * m[8] + m[12];
    const double cy = double(c[0]) * m[1] + double(c[1]) * m[5] + double(z) * m[9] + m[13];
    const double cz = double(c[0]) * m[2] + double(c[1]) * m[6] + double(z) * m[10] + m[14];
    const double cw = double(c[0]) * m[3] + double(c[1]) * m[7] + double(z) * m[11] + m[15];
    if (std::fabs(cw - 1.0) > 1e-6 || cz < 0.0 || cz > 1.0) return false;
    if (std::fabs(cx - c[2]) > slackX || std::fabs(cy - c[3]) > slackY) return false;
  }
  return true;
}

}  // namespace

bool GR_D3D_Copy_To_Target(CTexture* texture, float x, float y, float w, float h, float z) {
  GR_D3D_Flush_Batch();
  if (texture == nullptr || !GR_D3D_Ready()) return false;
  const RenderTargetEntry& top = g_TextureState.renderTargetStack[g_TextureState.renderTargetTop];
  CTexture* const target = top.colour[0];
  if (target == nullptr || target == texture || top.colour[1] != nullptr || top.colour[2] != nullptr || top.colour[3] != nullptr) return false;
  const int tw = target->Width(), th = target->Height();
  if (texture->Width() != tw || texture->Height() != th || texture->format != target->format) return false;
  const D3DViewportRecord& vp = g_Device.viewport;
  if (vp.x != 0 || vp.y != 0 || vp.w != tw || vp.h != th) return false;
  // The quad's pixels unchanged: no game shader, nothing mixed with what is
  // there, every channel written, and texels picked, not filtered.
  if (g_ShaderState.pCurrent != nullptr || g_ShaderState.pPending != nullptr) return false;
  const D3DStateValues& v = g_D3DStates.values;
  const int stage = g_Batch.baseTextureStage;
  if (v.blendEnable != 0 || v.alphaTest != 0 || v.fogEnable != 0 || v.stencilEnable != 0 || v.depthTest != 0 ||
      v.colourWriteMask != 15 || v.fillMode == 1 || v.fillMode == 2 || v.samplerMagMip[stage] == 0 || v.samplerMin[stage] == 0) {
    return false;
  }
  if (!CoversClipSpace(x, y, w, h, z, tw, th)) return false;
  const D3DTextureRecord* from = CTexture_D3DObjects(texture);
  const D3DTextureRecord* to = CTexture_D3DObjects(target);
  if (from == nullptr || to == nullptr || from->texture == nullptr || to->texture == nullptr) return false;
  // The two stores change places when they can (the copy is then owed to
  // the texture, and usually never made: see CTexture_ExchangeStores).
  if (CTexture_ExchangeStores(texture, target)) return true;
  CTexture_BeforeRead(texture);
  CTexture_BeforeWrite(target, true);
  g_D3DState.context->CopySubresourceRegion(to->texture, 0, 0, 0, 0, from->texture, 0, nullptr);
  return true;
}

// --- Presenting ----------------------------------------------------------------------------

namespace {

// The screen target drawn onto the host's surface, turned by the display
// orientation: one textured pass over the whole surface.
void ComposeOnHostSurface() {
  GR_D3D_Push_Render_Target();
  for (int slot = 3; slot >= 0; --slot) GR_D3D_Set_Render_Target(slot, nullptr);
  float saved[3][16];
  for (int s = 0; s < 3; ++s) GR_D3D_Get_Matrix(s, saved[s]);
  SetIdentity(MATRIX_WORLD);
  SetIdentity(MATRIX_VIEW);
  // The display orientation turns the picture on the host's surface.
  float projection[16];
  std::memcpy(projection, kIdentity, 64);
  switch (g_Device.displayOrientation) {
    case 1: projection[0] = 0; projection[1] = 1; projection[4] = -1; projection[5] = 0; break;
    case 2: projection[0] = 0; projection[1] = -1; projection[4] = 1; projection[5] = 0; break;
    case 8: projection[0] = -1; projection[1] = 0; projection[4] = 0; projection[5] = -1; break;
    default: break;
  }
  GR_D3D_Set_Matrix(MATRIX_PROJECTION, projection);
  GR_D3D_Apply_Render_State(12, 0);
  GR_D3D_Save_States();
  GR_D3D_Apply_Render_State(24, 15);
  GR_D3D_Apply_Render_State(5, 0);
  GR_D3D_Apply_Viewport(0, 0, g_D3DState.hostWidth, g_D3DState.hostHeight);
  VertexTCP* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLESTRIP, g_Device.pScreenTarget, 24, 4));
  if (v != nullptr) {
    const uint32_t white = 0xFFFFFFFFu;
    v[0] = {0, 1, white, -1, -1, 0};
    v[1] = {0, 0, white, -1, 1, 0};
    v[2] = {1, 1, white, 1, -1, 0};
    v[3] = {1, 0, white, 1, 1, 0};
  }
  GR_D3D_Flush_Batch();
  for (int s = 0; s < 3; ++s) GR_D3D_Set_Matrix(s, saved[s]);
  GR_D3D_Restore_States();
  GR_D3D_Pop_Render_Target();
}

}  // namespace

void GR_D3D_Present_Screen() {
  if (!GR_D3D_Ready()) return;
  if (g_D3DState.presentOnDemand != 0) {
    // The host reads the frame from the screen target itself, while nothing
    // has written it since (GR_D3D_Shown_Frame).
    GR_D3D_Flush_Batch();
    g_TextureState.pShownFrame = g_Device.pScreenTarget;
    s_Window.drawing = false;
  } else {
    ComposeOnHostSurface();
  }
  // Either way the frame ends with the states a present leaves.
  GR_D3D_Apply_Render_State(12, 1);
  if (g_Device.orientationHold >= 1) --g_Device.orientationHold;
  GR_D3D_Apply_Viewport(0, 0, g_Device.displayWidth, g_Device.displayHeight);
  g_Device.worldBoundsValid = 0;
}

gpu::Texture2D* GR_D3D_Shown_Frame() {
  const D3DTextureRecord* record = CTexture_D3DObjects(g_TextureState.pShownFrame);
  return record != nullptr ? record->texture : nullptr;
}

// --- Read-back and copy -------------------------------------------------------------------

uint8_t* GR_D3D_Read_Texture_Pixels(CTexture* texture, int x, int y, int w, int h) {
  GR_D3D_Flush_Batch();
  if (texture == nullptr || !GR_D3D_Ready()) return nullptr;
  // The rectangle comes from game code: the block has the size asked for, so
  // a size no texture can have is refused before anything is allocated.
  if (w < 1 || h < 1 || w > kMaxReadBackSize || h > kMaxReadBackSize) return nullptr;
  const int64_t tw = texture->Width(), th = texture->Height();
  int64_t left = x, top = y, cw = w, ch = h, dx = 0, dy = 0;
  if (left < 0) {
    dx = -left;
    cw += left;
    left = 0;
  }
  if (top < 0) {
    dy = -top;
    ch += top;
    top = 0;
  }
  if (cw > tw - left) cw = tw - left;
  if (ch > th - top) ch = th - top;
  if (cw < 1 || ch < 1) return nullptr;
  // The staging copy holds only the part that lies on the texture.
  const gpu::Texture2DDesc desc = gpu::Texture2DDesc_Make(static_cast<uint32_t>(cw), static_cast<uint32_t>(ch), 0,
                                                          gpu::Format::R8G8B8A8_UNorm, gpu::Usage::Staging,
                                                          gpu::CPU_ACCESS_READ);
  gpu::Texture2D* staging = nullptr;
  if (GR_Check_HRESULT(g_D3DState.device->CreateTexture2D(desc, nullptr, &staging))) return nullptr;
  const D3DTextureRecord* record = CTexture_D3DObjects(texture);
  const size_t stride = static_cast<size_t>(w) * 4;
  uint8_t* block = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(stride * static_cast<size_t>(h)), __FILE__, __LINE__, MemoryFill::Zero));
  CTexture_BeforeRead(texture);
  if (record != nullptr && record->texture != nullptr) {
    const gpu::Box box = {static_cast<uint32_t>(left), static_cast<uint32_t>(top), 0, static_cast<uint32_t>(left + cw),
                          static_cast<uint32_t>(top + ch), 1};
    g_D3DState.context->CopySubresourceRegion(staging, 0, 0, 0, 0, record->texture, 0, &box);
    gpu::MappedSubresource mapped;
    if (!GR_Check_HRESULT(g_D3DState.context->Map(staging, 0, gpu::MapType::Read, 0, &mapped))) {
      for (int64_t r = 0; r < ch; ++r) {
        std::memcpy(block + static_cast<size_t>(dy + r) * stride + static_cast<size_t>(dx) * 4,
                    static_cast<const uint8_t*>(mapped.data) + static_cast<size_t>(r) * mapped.rowPitch, static_cast<size_t>(cw) * 4);
      }
      g_D3DState.context->Unmap(staging, 0);
    }
  }
  staging->Release();
  return block;
}

uint8_t* GR_D3D_Read_Texture_Rect(CTexture* texture, int x, int y, int w, int h) { return GR_D3D_Read_Texture_Pixels(texture, x, y, w, h); }

// --- Display -------------------------------------------------------------------------------

int GR_D3D_Get_Display_Width() { return g_Device.displayWidth; }
int GR_D3D_Get_Display_Height() { return g_Device.displayHeight; }
int GR_D3D_Get_Display_Frequency() { return 60; }
int GR_D3D_Get_Colour_Depth() { return 32; }

void Display_ChooseOrientation() {
  if ((g_Device.allowedOrientations & 1) && !(g_Device.allowedOrientations & 4)) {
    g_Device.displayOrientation = 1;
    g_Device.orientationHold = 30;
  }
  if (!(g_Device.allowedOrientations & g_Device.displayOrientation)) {
    g_Device.displayOrientation = (g_Device.allowedOrientations & 1) ? 1 : (g_Device.allowedOrientations & 2) ? 2 : (g_Device.allowedOrientations & 4) ? 4 : 8;
  }
  Display_SetSizeFromHost(g_D3DState.hostWidth, g_D3DState.hostHeight);
}

void Display_OrientationChanged(int turned) {
  if (turned) GR_D3D_Recreate_Screen_Target();
}

void Display_SetOrientationLock(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped) {
  int32_t mask = (landscape ? 1 : 0) | (landscapeFlipped ? 2 : 0) | (portrait ? 4 : 0) | (portraitFlipped ? 8 : 0);
  if (mask == 0) mask = 15;
  g_Device.allowedOrientations = mask;
  // Landscape without portrait: the display turns to landscape now and the
  // automatic choice waits 30 frames.
  if ((mask & 1) != 0 && (mask & 4) == 0) {
    g_Device.orientationHold = 30;
    g_Scallenwick.displayOrientationFlags.store(1);
    g_Device.displayOrientation = 1;
  }
}
