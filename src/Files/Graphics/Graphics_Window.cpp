/*
 * Holds the window's settings and converts positions between the window and the room. The
 * letterbox is computed afresh at each request from the window size and the application surface,
 * so a resize needs no update step. Each view region pairs a room rectangle with a port rectangle;
 * GR_View_Region_Set has to fill a region before the two mapping functions can use it, one going
 * from window to room and the other back. Mapping starts from the port scales in g_RoomDraw only
 * on the way into the room.
 */
#include "Files/Graphics/Graphics_Window.h"

#include <cmath>

#include "Files/Base/RealToInt.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Base/GameFile.h"
#include "Memory/MemoryManager.h"

// Starts with an opaque black colour and no caption.
GR_WindowState g_GRWindow = {0xFF000000u, nullptr, 0, -1, -1, -1, -1};

void GR_Window_Create(int32_t width, int32_t height) {
  // The surface gets the full requested size, while the drawing area is held to the display: 1920
  // requested on a display 1280 wide gives a surface of 1920 and a drawing area of 1280. A display
  // size of 0 sets no limit.
  GR_AppSurface_Set_Create_Size(width, height);
  g_Device.drawingAreaWidth = (g_Device.displayWidth > 0 && width > g_Device.displayWidth) ? g_Device.displayWidth : width;
  g_Device.drawingAreaHeight = (g_Device.displayHeight > 0 && height > g_Device.displayHeight) ? g_Device.displayHeight : height;
}

int32_t GR_Window_Get_Width() { return g_Device.displayWidth; }
int32_t GR_Window_Get_Height() { return g_Device.displayHeight; }

void GR_Window_Set_Min_Width(int32_t value) { g_GRWindow.minWidth = value; }
void GR_Window_Set_Max_Width(int32_t value) { g_GRWindow.maxWidth = value; }
void GR_Window_Set_Min_Height(int32_t value) { g_GRWindow.minHeight = value; }
void GR_Window_Set_Max_Height(int32_t value) { g_GRWindow.maxHeight = value; }
void GR_Window_Set_Rectangle(int32_t, int32_t, int32_t, int32_t) {}

// Stored with full alpha, which the getter strips again: 0x0000FF is kept as 0xFF0000FF and
// returned as 0x0000FF.
void GR_Window_Set_Colour(uint32_t colour) { g_GRWindow.colour = colour | 0xFF000000u; }
uint32_t GR_Window_Get_Colour() { return g_GRWindow.colour & 0xFFFFFFu; }

// Nothing else puts the window colour on the screen before the first room is
// drawn: the loader's hand-over clears the frame that the start-up opened and
// presents it, so the window shows the game's colour from loading on.
void GR_Window_Options_Colour(uint32_t colour) {
  GR_Window_Set_Colour(colour);
  // The colour is already stored at this point; without a ready device and an open frame there is
  // nothing to clear or present.
  if (!GR_D3D_Ready() || !GR_D3D_In_Frame()) return;
  GR_D3D_Clear(g_GRWindow.colour, 7, 1.0f);
  GR_D3D_Present();
}

void GR_Window_Set_Caption(const char* text) {
  MemoryManager::Free(g_GRWindow.caption);
  // A null text is stored as an empty string. The copy makes the caption independent of the
  // caller's buffer.
  g_GRWindow.caption = MemoryManager_StrDup(text != nullptr ? text : "", __FILE__, __LINE__);
}

// The pointer still belongs to g_GRWindow and is valid until the caption is next set or freed.
const char* GR_Window_Get_Caption() { return g_GRWindow.caption; }

void GR_Window_Free_Caption() {
  MemoryManager::Free(g_GRWindow.caption);
  // Cleared so that a later GR_Window_Set_Caption does not free the same block twice.
  g_GRWindow.caption = nullptr;
}

void GR_Window_Set_Cursor(int32_t value) { g_GRWindow.cursor = value; }

// --- Letterbox and view mapping ----------------------------------------------------------

ViewRegionTable g_ViewRegionTable;

namespace {

constexpr float kPi = 3.1415927f;

// Nearest integer, ties to even (saturating; NaN gives 0).
int32_t RoundEven(double v) { return Real_QuantityRoundToInt32(v); }

bool AppSurfaceInUse() { return g_AppSurface.inUse; }

bool RegionUsable(int32_t region) {
  // The range tests come first, so the table is not indexed with a bad region.
  return region >= 0 && region < kViewRegionCount && g_ViewRegionTable.regions[region].inUse;
}

}  // namespace

// Gives the creation size, which is known before the surface itself exists.
int32_t GR_AppSurface_Get_Width() { return g_AppSurface.createWidth; }
int32_t GR_AppSurface_Get_Height() { return g_AppSurface.createHeight; }

void GR_Window_Compute_Letterbox(int32_t windowW, int32_t windowH, int32_t surfaceW, int32_t surfaceH, int32_t* x1,
                                 int32_t* y1, int32_t* x2, int32_t* y2) {
  *x1 = 0;
  *y1 = 0;
  const float w = float(windowW), h = float(windowH);
  // Without a usable surface size there is no aspect to keep: the whole window is used, and the
  // divisions below are avoided.
  if (surfaceW <= 0 || surfaceH <= 0) {
    *x2 = windowW;
    *y2 = windowH;
    return;
  }
  const float aspect = float(surfaceW) / float(surfaceH);
  // Tests whether the picture at full window width would leave height over. A 320 by 240 surface
  // in an 800 by 800 window needs only 600 rows, so y1 = 100 and y2 = 700.
  if (w / aspect < h) {
    // The window is taller than the game: bars above and below.
    const float gameH = float(surfaceH) / float(surfaceW) * w;
    *y1 = int32_t((h - gameH) * 0.5f);
    *x2 = windowW;
    *y2 = int32_t(float(*y1) + gameH);
  } else {
    // Here the height is the limit and the bars stand at the sides: the same surface in a 1000 by
    // 600 window is 800 wide, from x1 = 100 to x2 = 900.
    const float gameW = h * aspect;
    *x1 = int32_t((w - gameW) * 0.5f);
    *x2 = int32_t(float(*x1) + gameW);
    *y2 = windowH;
  }
}

void GR_Window_Get_Letterbox(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  // Before the first room drawing makes the application surface, an enabled
  // one is placed as the size it will be made with: the game's first events
  // see the picture where it will be shown.
  const bool pending = !AppSurfaceInUse() && g_AppSurface.enabled && g_AppSurface.width < 0;
  if (!g_Device.keepAspect || (!AppSurfaceInUse() && !pending)) {
    *x1 = 0;
    *y1 = 0;
    *x2 = GR_Window_Get_Width();
    *y2 = GR_Window_Get_Height();
    return;
  }
  // A pending surface still has a negative width, so its creation size stands in.
  const int32_t sw = pending ? g_AppSurface.createWidth : g_AppSurface.width;
  const int32_t sh = pending ? g_AppSurface.createHeight : g_AppSurface.height;
  GR_Window_Compute_Letterbox(GR_Window_Get_Width(), GR_Window_Get_Height(), sw, sh, x1, y1, x2, y2);
}

void GR_View_Region_Set(int32_t portX, int32_t portY, int32_t portW, int32_t portH, float viewX, float viewY,
                        float viewW, float viewH, float angle, int32_t region, int32_t surfaceId) {
  if (region < 0 || region >= kViewRegionCount) return;
  ViewRegion& r = g_ViewRegionTable.regions[region];
  // Read before the slot is overwritten, and counted only if it was free, so redefining a region
  // does not count it twice.
  if (!r.inUse) g_ViewRegionTable.count++;
  r = {true, viewX, viewY, viewW, viewH, float(portX), float(portY), float(portW), float(portH), angle, surfaceId};
}

void GR_View_Region_Clear(int32_t region) {
  if (region < 0 || region >= kViewRegionCount) return;
  // Clearing a free region leaves the count alone; only the flag is reset, and the old rectangle
  // stays in the slot.
  if (g_ViewRegionTable.regions[region].inUse) g_ViewRegionTable.count--;
  g_ViewRegionTable.regions[region].inUse = false;
}

void GR_View_Region_Clear_All() {
  for (ViewRegion& r : g_ViewRegionTable.regions) r.inUse = false;
  g_ViewRegionTable.count = 0;
}

void GR_View_Region_Window_To_Room(int32_t region, int32_t wx, int32_t wy, int32_t* x, int32_t* y) {
  // On this and the other early returns x and y are left untouched, so the caller has to give them
  // values beforehand.
  if (!RegionUsable(region)) return;
  const ViewRegion& r = g_ViewRegionTable.regions[region];
  if (r.portW == 0.0f || r.portH == 0.0f) return;
  int32_t x1, y1, x2, y2;
  GR_Window_Get_Letterbox(&x1, &y1, &x2, &y2);
  // The bars on both sides are equally wide, so twice x1 leaves the picture's width: 1000 - 2 *
  // 100 = 800.
  const float areaW = float(GR_Window_Get_Width() - 2 * x1);
  const float areaH = float(GR_Window_Get_Height() - 2 * y1);
  const float fx = g_RoomDraw.portScaleX, fy = g_RoomDraw.portScaleY;
  if (areaW <= 0.0f || areaH <= 0.0f || fx == 0.0f || fy == 0.0f) return;
  // A point on the application surface in whole pixels, then relative to the
  // port; in double precision, so that a port or a scale far out of the
  // integer range cannot overflow.
  const double gx = std::trunc(double(float(GR_AppSurface_Get_Width()) / areaW / fx * float(wx))) - std::trunc(double(r.portX));
  const double gy = std::trunc(double(float(GR_AppSurface_Get_Height()) / areaH / fy * float(wy))) - std::trunc(double(r.portY));
  const float px = float(gx) * r.viewW / r.portW;
  const float py = float(gy) * r.viewH / r.portH;
  if (std::fabs(r.angle) < 0.01f) {
    *x = RoundEven(double(r.viewX + px));
    *y = RoundEven(double(r.viewY + py));
    return;
  }
  // Turns the point about the middle of the view, with the opposite sign to
  // GR_View_Room_To_Window. At 90 degrees a point 50 right of the middle in the port lies 50
  // further along y in the room.
  const float a = -r.angle * kPi / 180.0f;
  const float cx = px - r.viewW / 2.0f, cy = py - r.viewH / 2.0f;
  *x = RoundEven(double(r.viewX + r.viewW / 2.0f + std::cos(a) * cx + std::sin(a) * cy));
  *y = RoundEven(double(r.viewY + r.viewH / 2.0f - std::sin(a) * cx + std::cos(a) * cy));
}

void GR_View_Room_To_Window(int32_t region, float rx, float ry, int32_t* x, int32_t* y) {
  *x = RoundEven(double(rx));
  *y = RoundEven(double(ry));
  // An unusable region, or a view of size 0 below, leaves the rounded room position as the answer,
  // so x and y are set on every path.
  if (!RegionUsable(region)) return;
  const ViewRegion& r = g_ViewRegionTable.regions[region];
  if (r.viewW == 0.0f || r.viewH == 0.0f) return;
  // Distance from the view's corner, scaled to port units: a view at 100 and 320 wide on a port
  // 640 wide puts rx = 110 at 20.
  const float px = (rx - r.viewX) * r.portW / r.viewW;
  const float py = (ry - r.viewY) * r.portH / r.viewH;
  if (std::fabs(r.angle) < 0.01f) {
    *x = RoundEven(double(r.portX + px));
    *y = RoundEven(double(r.portY + py));
    return;
  }
  // The scaled point is turned about the middle of the port, so cx and cy are in port units here.
  const float a = r.angle * kPi / 180.0f;
  const float cx = px - r.portW / 2.0f, cy = py - r.portH / 2.0f;
  *x = RoundEven(double(r.portX + r.portW / 2.0f + std::cos(a) * cx + std::sin(a) * cy));
  *y = RoundEven(double(r.portY + r.portH / 2.0f - std::sin(a) * cx + std::cos(a) * cy));
}
