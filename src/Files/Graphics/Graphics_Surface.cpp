#include "Files/Graphics/Graphics_Surface.h"

#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Textures.h"
#include "Files/Bitmap/TBitmap.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Base/GameFile.h"
#include "Memory/Hash.h"
#include "Memory/MemoryManager.h"

GR_AppSurfaceState g_AppSurface = {kAppSurfaceNone, -1, -1, 640, 480, -1, -1, true, true, false, false, 0, 0, false, false};

namespace {

constexpr int32_t kSurfaceBuckets = 128;
constexpr int32_t kSurfaceSlots = 4;
// No texture is larger on either side.
constexpr int32_t kSurfaceMaxSide = 8192;

// Made when first used and freed at teardown (GR_Surface_Free_All).
Hash<Surface>* s_pTable = nullptr;

Hash<Surface>& Table() {
  if (s_pTable == nullptr) s_pTable = new Hash<Surface>(kSurfaceBuckets);
  return *s_pTable;
}

int32_t s_NextSurfaceId = 0;
int32_t s_TargetSlots[kSurfaceSlots] = {-1, -1, -1, -1};

// What one slot-0 switch saves: viewport, 2-D view (whole numbers), the
// vertical flip and the four slot ids; and whose switch it was (the room
// drawing's or game code's), under a number of its own.
struct SurfaceSaved {
  int32_t viewport[4];
  int32_t view[5];
  int32_t flipY;
  int32_t slots[kSurfaceSlots];
};
struct SurfaceStackEntry {
  SurfaceSaved saved;
  uint32_t number;
  bool room;
};
SurfaceStackEntry s_Stack[kSurfaceStackSize];
int32_t s_StackTop = 0;
uint32_t s_LastEntryNumber = 0;

Surface* NewRecord(int32_t id) {
  Surface* s = static_cast<Surface*>(MemoryManager::Alloc(sizeof(Surface), __FILE__, __LINE__, MemoryFill::Zero));
  s->id = id;
  s->textureId = -1;
  Table().Insert(id, s);
  return s;
}

void DeleteRecord(Surface* s) {
  Table().Delete(s->id, 0);
  MemoryManager::Free(s);
}

uint32_t PushTarget(const Surface* s, CTexture* texture, bool surfaceView, bool room);
void FitTargetLevels(const Surface* s);

// A render-target texture of the size, or -1: a target of no size, or larger
// than any texture, cannot be made.
int32_t NewTargetTexture(int32_t width, int32_t height) {
  if (width < 1 || height < 1 || width > kSurfaceMaxSide || height > kSurfaceMaxSide) return -1;
  return GR_Texture_Create_Blank(width, height, true);
}

// The surface's texture and size from now on (the application surface's size
// follows).
void TakeTexture(Surface* s, int32_t texture, int32_t width, int32_t height) {
  s->textureId = texture;
  s->width = width;
  s->height = height;
  if (s->id == g_AppSurface.id) {
    g_AppSurface.width = width;
    g_AppSurface.height = height;
  }
}

// A surface whose texture could not be made leaves the table (the application
// surface's size becomes 1 x 1).
void DropRecord(Surface* s) {
  if (s->id == g_AppSurface.id) g_AppSurface.width = g_AppSurface.height = 1;
  DeleteRecord(s);
}

// Before game code reaches a surface's pixels. A frame drawn straight into
// the window (or on in the screen target after it left the window) leaves
// the application surface undrawn, and code can reach it without naming it
// (by its id as a number). While the room's views are drawn and no surface is
// the target, the frame so far goes into the surface and the room goes on
// drawing into it, as a frame drawn through it would; at other times the
// frame only leaves the window, the surface taking what was drawn so far.
void BeforePixelsOf(int32_t id) {
  if (id != g_AppSurface.id) return;
  const Surface* s = GR_Surface_Find(id);
  CTexture* const texture = s != nullptr ? GR_Texture_Get(s->textureId) : nullptr;
  if (g_AppSurface.straightFrame && s_StackTop == 0 && texture != nullptr) {
    g_AppSurface.straightFrame = false;
    GR_D3D_Copy_Screen_Target(texture);
    g_AppSurface.frameEntry = PushTarget(s, texture, false, true);
    return;
  }
  if (g_TextureState.screenInWindow) GR_D3D_Screen_Give_Window(texture);
}

// The texture of a surface that can be drawn, or -1.
int32_t DrawableTexture(int32_t id) {
  BeforePixelsOf(id);
  const Surface* s = GR_Surface_Find(id);
  if (s == nullptr || s->textureId < 0) return -1;
  return s->textureId;
}

constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

// --- The surface table ------------------------------------------------------------------------

Surface* GR_Surface_Find(int32_t id) { return Table().Find(id); }

int32_t GR_Surface_Exists(int32_t id) { return GR_Surface_Find(id) != nullptr ? 1 : 0; }

int32_t GR_Surface_Get_Width(int32_t id) {
  const Surface* s = GR_Surface_Find(id);
  if (s == nullptr) return -1;
  return id == g_AppSurface.id ? g_AppSurface.width : s->width;
}

int32_t GR_Surface_Get_Height(int32_t id) {
  const Surface* s = GR_Surface_Find(id);
  if (s == nullptr) return -1;
  return id == g_AppSurface.id ? g_AppSurface.height : s->height;
}

int32_t GR_Surface_Get_Texture(int32_t id) {
  BeforePixelsOf(id);
  const Surface* s = GR_Surface_Find(id);
  return s != nullptr ? s->textureId : -1;
}

int32_t GR_Surface_Count() { return Table().m_Count; }

int32_t GR_Surface_Ids(int32_t* ids, int32_t most) {
  const Hash<Surface>& table = Table();
  int32_t count = 0;
  for (int32_t b = 0; b <= table.m_Mask; ++b) {
    for (const HashNode<Surface>* node = table.m_pBuckets[b].m_pFirst; node != nullptr && count < most;
         node = node->m_pNext)
      ids[count++] = node->m_pValue->id;
  }
  return count;
}

int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id) {
  Surface* s;
  if (id < 0) {
    while (GR_Surface_Find(s_NextSurfaceId) != nullptr) ++s_NextSurfaceId;
    s = NewRecord(s_NextSurfaceId++);
  } else {
    s = GR_Surface_Find(id);
    if (s == nullptr) return -1;
  }
  const int32_t texture = NewTargetTexture(width, height);
  if (texture < 0) {
    DropRecord(s);
    return -1;
  }
  TakeTexture(s, texture, width, height);
  return s->id;
}

namespace {
void PopTarget();
}  // namespace

Surface* GR_Surface_Release(int32_t id) {
  Surface* s = GR_Surface_Find(id);
  if (s == nullptr) return nullptr;
  // Only the slots the surface is bound in let it go: the target of slot 0
  // is reset, an extra slot is emptied and drawing goes on into slot 0. A
  // switch saved lower down no longer names it.
  if (s_TargetSlots[0] == id && GR_D3D_Ready()) PopTarget();
  for (int32_t slot = 0; slot < kSurfaceSlots; ++slot) {
    if (s_TargetSlots[slot] != id) continue;
    s_TargetSlots[slot] = -1;
    if (slot != 0) GR_D3D_Set_Render_Target(slot, nullptr);
  }
  for (int32_t e = 0; e < s_StackTop; ++e) {
    for (int32_t& saved : s_Stack[e].saved.slots) {
      if (saved == id) saved = -1;
    }
  }
  if (s->textureId >= 0) GR_Texture_Free(s->textureId);
  s->textureId = -1;
  return s;
}

void GR_Surface_Free(int32_t id, bool force) {
  if (id == g_AppSurface.id && !force) return;
  GR_D3D_Flush_Batch();
  Surface* s = GR_Surface_Release(id);
  if (s != nullptr) DeleteRecord(s);
}

void GR_Surface_Free_All() {
  // Drawing goes back to the screen first: a surface saved lower in the
  // target stack would otherwise be made the target again once freed.
  if (GR_D3D_Ready()) {
    while (s_StackTop > 0) PopTarget();
  }
  Hash<Surface>& table = Table();
  for (int32_t b = 0; b <= table.m_Mask; ++b) {
    for (HashNode<Surface>* n = table.m_pBuckets[b].m_pFirst; n != nullptr; n = n->m_pNext) GR_Surface_Release(n->m_Key);
  }
  table.Clear(2);
  delete s_pTable;
  s_pTable = nullptr;
  g_AppSurface.id = kAppSurfaceNone;
}

int32_t GR_Surface_Resize(int32_t id, int32_t width, int32_t height) {
  GR_D3D_Flush_Batch();
  Surface* s = GR_Surface_Find(id);
  if (s == nullptr) return 0;
  const int32_t texture = NewTargetTexture(width, height);
  if (texture < 0) {
    // A surface that cannot be made at the new size is gone.
    GR_Surface_Release(id);
    DropRecord(s);
    return 0;
  }
  // The surface keeps its target slots and its place in the target stack:
  // the new texture is bound wherever the old one was.
  CTexture* const old = GR_Texture_Get(s->textureId);
  if (old != nullptr) GR_D3D_Replace_Render_Target(old, GR_Texture_Get(texture));
  if (s->textureId >= 0) GR_Texture_Free(s->textureId);
  TakeTexture(s, texture, width, height);
  FitTargetLevels(s);
  return 1;
}

// --- Targets ----------------------------------------------------------------------------------

int32_t GR_Surface_Set_Target(int32_t id) { return GR_Surface_Set_Target_Ext(0, id); }

namespace {

// Binds surface id in the slot, for the room drawing (room) or game code;
// *entry receives the number of the slot-0 entry pushed (0 for none).
int32_t SetTarget(int32_t slot, int32_t id, bool room, uint32_t* entry) {
  *entry = 0;
  if (slot < 0 || slot >= kSurfaceSlots || !GR_D3D_Ready()) return 0;
  GR_D3D_Flush_Batch();
  BeforePixelsOf(id);
  const Surface* s = GR_Surface_Find(id);
  if (s == nullptr) return 0;
  if (s_TargetSlots[slot] == id) return 1;
  CTexture* const texture = GR_Texture_Get(s->textureId);
  if (texture == nullptr) return 0;
  if (s_StackTop >= kSurfaceStackSize) return 0;
  if (slot != 0) {
    s_TargetSlots[slot] = id;
    return GR_D3D_Set_Render_Target(slot, texture);
  }
  *entry = PushTarget(s, texture, true, room);
  return *entry != 0 ? 1 : 0;
}

// Makes a surface the slot-0 target, saving what a reset restores; with
// surfaceView its size becomes the viewport and the 2-D view. The number of
// the entry pushed, or 0.
uint32_t PushTarget(const Surface* s, CTexture* texture, bool surfaceView, bool room) {
  SurfaceStackEntry& e = s_Stack[s_StackTop++];
  SurfaceSaved& saved = e.saved;
  saved.viewport[0] = g_Device.viewport.x;
  saved.viewport[1] = g_Device.viewport.y;
  saved.viewport[2] = g_Device.viewport.w;
  saved.viewport[3] = g_Device.viewport.h;
  saved.view[0] = static_cast<int32_t>(g_View.parameters.x);
  saved.view[1] = static_cast<int32_t>(g_View.parameters.y);
  saved.view[2] = static_cast<int32_t>(g_View.parameters.w);
  saved.view[3] = static_cast<int32_t>(g_View.parameters.h);
  saved.view[4] = static_cast<int32_t>(g_View.parameters.angle);
  saved.flipY = g_View.projectionVerticalSign < 0.0f ? 1 : 0;
  std::memcpy(saved.slots, s_TargetSlots, sizeof saved.slots);
  if (GR_D3D_Push_Render_Target() == 0) {
    --s_StackTop;
    Code_ShowError("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().", false);
    return 0;
  }
  if (GR_D3D_Set_Render_Target(0, texture) == 0) return 0;
  if (surfaceView) {
    GR_D3D_Set_Viewport(0, 0, s->width, s->height);
    GR_View_Set_2D(0.0f, 0.0f, static_cast<float>(s->width), static_cast<float>(s->height), 0.0f);
  }
  s_TargetSlots[0] = s->id;
  if (++s_LastEntryNumber == 0) s_LastEntryNumber = 1;
  e.number = s_LastEntryNumber;
  e.room = room;
  return e.number;
}

// Every level of the stack at which the surface is the target draws over its
// new size, as a switch to it now would: the current level at once, a lower
// one when a reset comes back to it. A level game code switched to takes the
// viewport and the 2-D view of the new size; one the room drawing switched to
// (a view's surface) the viewport only, its view being the room's.
void FitTargetLevels(const Surface* s) {
  const int32_t viewport[4] = {0, 0, s->width, s->height};
  const int32_t view[5] = {0, 0, s->width, s->height, 0};
  for (int32_t level = 0; level < s_StackTop; ++level) {
    const bool room = s_Stack[level].room;
    if (level == s_StackTop - 1) {
      if (s_TargetSlots[0] != s->id) continue;
      GR_D3D_Set_Viewport(0, 0, s->width, s->height);
      if (!room) GR_View_Set_2D(0.0f, 0.0f, static_cast<float>(s->width), static_cast<float>(s->height), 0.0f);
      continue;
    }
    SurfaceSaved& above = s_Stack[level + 1].saved;
    if (above.slots[0] != s->id) continue;
    std::memcpy(above.viewport, viewport, sizeof viewport);
    if (!room) std::memcpy(above.view, view, sizeof view);
  }
}

// Takes the top entry off and restores what it saved.
void PopTarget() {
  GR_D3D_Pop_Render_Target();
  if (s_StackTop == 0) {
    s_TargetSlots[0] = -1;
    return;
  }
  const SurfaceSaved& e = s_Stack[--s_StackTop].saved;
  std::memcpy(s_TargetSlots, e.slots, sizeof e.slots);
  g_View.projectionVerticalSign = e.flipY != 0 ? -1.0f : 1.0f;
  // Back at the GUI layer's own target, its view is set up again; back at a
  // surface game code switched to under it, that surface's saved view holds,
  // or drawing after the reset would be placed for the window, not for it.
  const bool gameSurface = s_StackTop > 0 && !s_Stack[s_StackTop - 1].room;
  if (g_RoomDraw.guiDrawing && !gameSurface) {
    Room_SetGUIProjection();
  } else {
    GR_D3D_Set_Viewport(e.viewport[0], e.viewport[1], e.viewport[2], e.viewport[3]);
    GR_View_Set_2D(static_cast<float>(e.view[0]), static_cast<float>(e.view[1]), static_cast<float>(e.view[2]),
                   static_cast<float>(e.view[3]), static_cast<float>(e.view[4]));
  }
  GR_View_Invalidate_Bounds();
}

// Lets go of entry i: from the top, a reset; from under others, the stack
// becomes what it would have been without that switch (the entry above
// saves what it saved, and its render-target level goes) and the current
// target stays.
void RemoveTarget(int32_t i) {
  if (i == s_StackTop - 1) {
    PopTarget();
    return;
  }
  GR_D3D_Flush_Batch();
  GR_D3D_Remove_Render_Target(GR_D3D_Render_Target_Level() - (s_StackTop - 1 - i));
  s_Stack[i + 1].saved = s_Stack[i].saved;
  for (int32_t k = i; k + 1 < s_StackTop; ++k) s_Stack[k] = s_Stack[k + 1];
  --s_StackTop;
}

}  // namespace

int32_t GR_Surface_Reset_Target() {
  if (!GR_D3D_Ready()) return 0;
  GR_D3D_Flush_Batch();
  if (s_StackTop == 0) {
    PopTarget();
    return 0;
  }
  for (int32_t i = s_StackTop - 1; i >= 0; --i) {
    if (!s_Stack[i].room) {
      RemoveTarget(i);
      return 1;
    }
  }
  return 0;
}

int32_t GR_Surface_Set_Target_Ext(int32_t slot, int32_t id) {
  uint32_t entry = 0;
  return SetTarget(slot, id, false, &entry);
}

uint32_t GR_Surface_Set_Room_Target(int32_t id) {
  uint32_t entry = 0;
  SetTarget(0, id, true, &entry);
  return entry;
}

void GR_Surface_Reset_Room_Target(uint32_t entry) {
  if (entry == 0 || !GR_D3D_Ready()) return;
  GR_D3D_Flush_Batch();
  for (int32_t i = s_StackTop - 1; i >= 0; --i) {
    if (s_Stack[i].number == entry) {
      RemoveTarget(i);
      return;
    }
  }
}

int32_t GR_Surface_Stack_Depth() { return s_StackTop; }

TBitmap* GR_Surface_Copy_To_Bitmap(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!GR_D3D_Ready()) return nullptr;
  GR_D3D_Flush_Batch();
  BeforePixelsOf(id);
  const Surface* s = GR_Surface_Find(id);
  if (s == nullptr) return nullptr;
  CTexture* const texture = GR_Texture_Get(s->textureId);
  if (texture == nullptr) return nullptr;
  uint8_t* block = GR_D3D_Read_Texture_Pixels(texture, x, y, width, height);
  if (block == nullptr) return nullptr;
  TBitmap* bitmap = TBitmap_Create();
  bitmap->SetPixelFormat(BITMAP_FORMAT_32);
  bitmap->SetWidth(width);
  bitmap->SetHeight(height);
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  for (int32_t r = 0; r < height; ++r) {
    uint8_t* row = nullptr;
    int32_t rowSize = 0;
    bitmap->GetScanLine(r, &row, &rowSize);
    if (row != nullptr && static_cast<size_t>(rowSize) >= rowBytes) std::memcpy(row, block + rowBytes * static_cast<size_t>(r), rowBytes);
  }
  bitmap->ReleaseScanLine();
  MemoryManager::Free(block);
  return bitmap;
}

void GR_Surface_Copy_Region(int32_t dest, int32_t x, int32_t y, int32_t src, int32_t sx, int32_t sy, int32_t sw,
                            int32_t sh) {
  BeforePixelsOf(dest);
  BeforePixelsOf(src);
  const Surface* d = GR_Surface_Find(dest);
  const Surface* s = GR_Surface_Find(src);
  if (d == nullptr || s == nullptr || !GR_D3D_Ready()) return;
  CTexture* const destTexture = GR_Texture_Get(d->textureId);
  CTexture* const srcTexture = GR_Texture_Get(s->textureId);
  if (destTexture == nullptr || srcTexture == nullptr) return;
  GR_D3D_Flush_Batch();
  // A surface copied onto itself is read from a copy of it: a render target
  // is not sampled while it is drawn into.
  int32_t copyId = -1;
  CTexture* from = srcTexture;
  if (srcTexture == destTexture) {
    copyId = GR_Texture_Create_Blank(s->width, s->height, true);
    from = GR_Texture_Get(copyId);
    if (from == nullptr) return;
    GR_D3D_Copy_Texture(from, srcTexture);
  }
  // The copy draws into the current target: the destination becomes it for
  // the copy, on a level of its own.
  if (GR_D3D_Push_Render_Target() == 0) {
    if (copyId >= 0) GR_Texture_Free(copyId);
    return;
  }
  const D3DViewportRecord saved = g_Device.viewport;
  GR_D3D_Set_Render_Target(0, destTexture);
  GR_D3D_Set_Viewport(0, 0, d->width, d->height);
  GR_D3D_Copy_Texture_Region(destTexture, x, y, from, sx, sy, sw, sh);
  GR_D3D_Pop_Render_Target();
  GR_D3D_Set_Viewport(saved.x, saved.y, saved.w, saved.h);
  GR_View_Invalidate_Bounds();
  if (copyId >= 0) GR_Texture_Free(copyId);
}

// --- Drawing ----------------------------------------------------------------------------------

void GR_Surface_Draw(int32_t id, float x, float y) {
  const int32_t t = DrawableTexture(id);
  if (t >= 0) GR_Texture_Draw(t, x, y);
}

void GR_Surface_Draw_Ext(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                         float alpha) {
  const int32_t t = DrawableTexture(id);
  if (t >= 0) GR_Texture_Draw_Ext(t, 0.0f, 0.0f, x, y, xScale, yScale, angle * kDegreesToRadians, colour, alpha);
}

void GR_Surface_Draw_Stretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha) {
  BeforePixelsOf(id);
  const Surface* s = GR_Surface_Find(id);
  if (s == nullptr || s->textureId < 0 || width <= 0.0f || height <= 0.0f || s->width <= 0 || s->height <= 0) return;
  GR_Texture_Draw_Ext(s->textureId, 0.0f, 0.0f, x, y, width / static_cast<float>(s->width),
                      height / static_cast<float>(s->height), 0.0f, colour, alpha);
}

bool GR_Surface_Copy_Stretched(int32_t id, float x, float y, float width, float height) {
  const Surface* s = GR_Surface_Find(id);
  if (s == nullptr || s->textureId < 0) return false;
  const TextureEntry* t = GR_Texture_Entry(s->textureId);
  // The picture fills the texture, so the quad's texture coordinates run 0 to 1.
  if (t == nullptr || t->texture == nullptr || t->imageWidth != t->texture->Width() || t->imageHeight != t->texture->Height()) {
    return false;
  }
  return GR_D3D_Copy_To_Target(t->texture, x, y, width, height, g_View.drawingDepth);
}

void GR_Surface_Draw_Part(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                          float yScale, uint32_t colour, float alpha) {
  const int32_t t = DrawableTexture(id);
  if (t >= 0) GR_Texture_Draw_Part(t, left, top, width, height, x, y, xScale, yScale, 0.0f, colour, alpha);
}

void GR_Surface_Draw_General(int32_t id, float left, float top, float width, float height, float x, float y,
                             float xScale, float yScale, float angle, uint32_t colour1, uint32_t colour2,
                             uint32_t colour3, uint32_t colour4, float alpha) {
  const int32_t t = DrawableTexture(id);
  if (t >= 0) {
    GR_Texture_Draw_General(t, left, top, width, height, x, y, xScale, yScale, angle * kDegreesToRadians, colour1,
                            colour2, colour3, colour4, alpha);
  }
}

void GR_Surface_Draw_Tiled(int32_t id, float x, float y, float xScale, float yScale, uint32_t colour, float alpha,
                           float regionWidth, float regionHeight) {
  const int32_t t = DrawableTexture(id);
  if (t >= 0) GR_Texture_Draw_Tiled(t, true, true, colour, 0.0f, 0.0f, x, y, xScale, yScale, 0.0f, 0.0f, regionWidth, regionHeight, alpha);
}

// --- The application surface --------------------------------------------------------------------

void GR_AppSurface_Reset() {
  g_AppSurface.id = kAppSurfaceNone;
  g_AppSurface.width = g_AppSurface.height = -1;
  g_AppSurface.rememberedWidth = g_AppSurface.rememberedHeight = -1;
  g_AppSurface.enabled = true;
  g_AppSurface.drawEnabled = true;
  g_AppSurface.inUse = false;
  g_AppSurface.resizeRequested = false;
  if (g_GameFile.windowWidth > 0 && g_GameFile.windowHeight > 0) {
    GR_AppSurface_Set_Create_Size(static_cast<int32_t>(g_GameFile.windowWidth), static_cast<int32_t>(g_GameFile.windowHeight));
  }
}

void GR_AppSurface_Set_Create_Size(int32_t width, int32_t height) {
  g_AppSurface.createWidth = width;
  g_AppSurface.createHeight = height;
}

void GR_AppSurface_Request_Resize(int32_t width, int32_t height) {
  g_AppSurface.resizeRequested = true;
  g_AppSurface.requestWidth = width;
  g_AppSurface.requestHeight = height;
}

uint8_t* GR_Surface_Read_Pixels(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
  CTexture* const texture = GR_Texture_Get(GR_Surface_Get_Texture(id));
  if (texture == nullptr) return nullptr;
  return GR_D3D_Read_Texture_Pixels(texture, x, y, width, height);
}
