// Surfaces: off-screen images that game code draws into and draws from. Each
// is a render-target texture of the texture table named by a surface id; the
// table keeps them by id. Drawing is switched onto a surface and back through
// the surface target stack, which saves the viewport, the 2-D view, the
// vertical flip and the four target slots around each switch.
//
// Also the application surface, into which the room drawing draws the room
// before it is scaled onto the window: its id, its size and the state the
// room drawing keeps for it (enabled, used this frame, a pending resize).
#pragma once

#include <cstdint>

class TBitmap;

struct Surface {
  int32_t id;
  int32_t textureId;  // -1 while it has none
  int32_t width;
  int32_t height;
};

// --- The surface table --------------------------------------------------------------------------
// id < 0 makes a new surface under the next free id; id >= 0 re-creates the
// texture of that existing surface. The id, or -1 (the record is then gone).
int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id);
int32_t GR_Surface_Exists(int32_t id);
// The size (the application surface's own), or -1.
int32_t GR_Surface_Get_Width(int32_t id);
int32_t GR_Surface_Get_Height(int32_t id);
int32_t GR_Surface_Get_Texture(int32_t id);
Surface* GR_Surface_Find(int32_t id);
// Un-targets the surface and frees its texture; the record stays.
Surface* GR_Surface_Release(int32_t id);
// The application surface goes only when force is set.
void GR_Surface_Free(int32_t id, bool force);
void GR_Surface_Free_All();
// Re-creates the surface at the new size under the same id: 1, or 0 (a
// failed re-creation removes the surface). The surface stays bound in its
// target slots and saved in the target stack: only freeing lets it go.
int32_t GR_Surface_Resize(int32_t id, int32_t width, int32_t height);
// The number of surfaces in the table.
int32_t GR_Surface_Count();
// Up to most ids of the table's surfaces, in its order, into ids; the number
// written.
int32_t GR_Surface_Ids(int32_t* ids, int32_t most);

// --- Targets ------------------------------------------------------------------------------------
// At most this many surfaces are nested on slot 0 (the render-target stack's
// levels); the saved-state stack has room for more.
constexpr int32_t kSurfaceStackSize = 36;
int32_t GR_Surface_Set_Target(int32_t id);
int32_t GR_Surface_Set_Target_Ext(int32_t slot, int32_t id);
// Game code's reset: lets go of the latest target game code set, and gives 1.
// The room drawing's own targets (the application surface, a view's surface)
// are not game code's: one of them above it stays the target, the game's is
// taken from under it; with none of game code's left the result is 0, as
// with nothing saved.
int32_t GR_Surface_Reset_Target();
// The room drawing's switches: makes the surface the slot-0 target and gives
// the entry it pushed (0 when it pushed none: the surface was the target
// already, or cannot be one). Resetting that entry lets go of it alone, also
// from under targets game code left set.
uint32_t GR_Surface_Set_Room_Target(int32_t id);
void GR_Surface_Reset_Room_Target(uint32_t entry);
// Entries on the surface target stack.
int32_t GR_Surface_Stack_Depth();

// A new 32-bit bitmap of the rectangle of the surface (transparent black
// where it leaves the surface), or null.
// The RGBA bytes of a rectangle of surface id as the device reads it back (a
// memory-manager block the caller frees), or null when the surface has no
// texture or the device refuses the rectangle.
uint8_t* GR_Surface_Read_Pixels(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
TBitmap* GR_Surface_Copy_To_Bitmap(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);

// Draws the rectangle (sx, sy, sw, sh) of surface src at (x, y) of surface
// dest, whatever the current target is.
void GR_Surface_Copy_Region(int32_t dest, int32_t x, int32_t y, int32_t src, int32_t sx, int32_t sy, int32_t sw,
                            int32_t sh);

// --- Drawing (nothing drawn for a missing surface or one without a texture) ---------------------
// Angles in degrees; colours 0xBBGGRR; alphas 0..1.
void GR_Surface_Draw(int32_t id, float x, float y);
void GR_Surface_Draw_Ext(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                         float alpha);
void GR_Surface_Draw_Stretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha);
// GR_Surface_Draw_Stretched in opaque white through a plain copy of the
// surface's pixels onto the current target, when that shows exactly what the
// quad would (GR_D3D_Copy_To_Target); false, with nothing drawn, otherwise.
bool GR_Surface_Copy_Stretched(int32_t id, float x, float y, float width, float height);
void GR_Surface_Draw_Part(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                          float yScale, uint32_t colour, float alpha);
void GR_Surface_Draw_General(int32_t id, float left, float top, float width, float height, float x, float y,
                             float xScale, float yScale, float angle, uint32_t colour1, uint32_t colour2,
                             uint32_t colour3, uint32_t colour4, float alpha);
// Tiled both ways over the region (room pixels).
void GR_Surface_Draw_Tiled(int32_t id, float x, float y, float xScale, float yScale, uint32_t colour, float alpha,
                           float regionWidth, float regionHeight);

// --- The application surface ----------------------------------------------------------------------
// The id no surface has: no application surface yet.
constexpr int32_t kAppSurfaceNone = static_cast<int32_t>(0xFEEEDEADu);

struct GR_AppSurfaceState {
  int32_t id;                   // kAppSurfaceNone until the room drawing makes it
  int32_t width, height;        // the size it was last created with (-1 at start)
  int32_t createWidth;          // the size the room drawing makes it with
  int32_t createHeight;
  int32_t rememberedWidth;      // the size when it was last disabled (-1: none)
  int32_t rememberedHeight;
  bool enabled;                 // application_surface_enable
  bool drawEnabled;             // application_surface_draw_enable
  bool inUse;                   // the room is drawn into it this frame
  bool resizeRequested;         // surface_resize on it, done at the next room drawing
  int32_t requestWidth, requestHeight;
  // Set by the room drawing while it draws the views of a frame that goes
  // straight to the window, not into this surface: code that reaches the
  // surface then takes the frame into it (frameEntry, its target entry, 0
  // while none), and the room finishes the frame as one drawn through the
  // surface.
  bool straightFrame;
  uint32_t frameEntry;
};
extern GR_AppSurfaceState g_AppSurface;

// The application-surface state back to none (start of a game); the
// creation size becomes the game's window size.
void GR_AppSurface_Reset();
void GR_AppSurface_Set_Create_Size(int32_t width, int32_t height);
// surface_resize on the application surface: done at the next room drawing.
void GR_AppSurface_Request_Resize(int32_t width, int32_t height);
