/*
 * Converts pointer positions from window pixels to room coordinates. Both getters go through one
 * helper, which passes the device's point to GR_Window_To_Room; that takes off the letterbox
 * offset, tries the room's views and otherwise scales. The result follows the current room in
 * g_RunState.
 */
#include "Files/Room/Room_Window.h"

#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/Input/IO_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Base/RunState.h"

namespace {

constexpr int32_t kPointerDevices = 10;

void DevicePositionInRoom(int32_t device, int32_t* x, int32_t* y) {
  *x = 0;
  *y = 0;
  if (device < 0 || device >= kPointerDevices) return;
  int32_t wx = 0, wy = 0;
  IO_Mouse_Window_Position(device, &wx, &wy);
  // Without a current room the point stays in window pixels, letterbox offset included.
  if (g_RunState.pRoom == nullptr) {
    *x = wx;
    *y = wy;
    return;
  }
  GR_Window_To_Room(wx, wy, x, y);
}

}  // namespace

void GR_Window_To_Room(int32_t wx, int32_t wy, int32_t* x, int32_t* y) {
  int32_t x1, y1, x2, y2;
  GR_Window_Get_Letterbox(&x1, &y1, &x2, &y2);
  const int32_t px = wx - x1, py = wy - y1;
  const CRoom* const room = g_RunState.pRoom;
  if (room != nullptr && g_ViewRegionTable.count > 0) {
    // The screen views of the room, highest index first: the first whose
    // room area holds the converted point wins, else the lowest one tried.
    // A region without a port size converts nothing: the point stays as is.
    *x = px;
    *y = py;
    bool tried = false;
    for (int32_t i = kViewRegionCount - 1; i >= 0; i--) {
      const ViewRegion& r = g_ViewRegionTable.regions[i];
      if (!r.inUse || r.surfaceId != -1 || i >= kRoomViews || !room->m_pViews[i].visible) continue;
      GR_View_Region_Window_To_Room(i, px, py, x, y);
      tried = true;
      // Right and bottom edges are excluded, so areas that merely touch never both claim a point.
      if (float(*x) >= r.viewX && float(*x) < r.viewX + r.viewW && float(*y) >= r.viewY &&
          float(*y) < r.viewY + r.viewH) {
        return;
      }
    }
    // No area held the point: x and y keep the last conversion made.
    if (tried) return;
  }
  // Counts the bars as equal on both sides: width 1000 with x1 100 leaves 800, so wx 300 in a
  // 400-wide room gives 200 * 400 / 800 = 100.
  const int32_t areaW = GR_Window_Get_Width() - 2 * x1;
  const int32_t areaH = GR_Window_Get_Height() - 2 * y1;
  if (room != nullptr && areaW > 0 && areaH > 0) {
    *x = int32_t(double(px) * room->m_width / areaW);
    *y = int32_t(double(py) * room->m_height / areaH);
  } else {
    *x = px;
    *y = py;
  }
}

int32_t GR_Window_Views_Mouse_Get_X(int32_t device) {
  int32_t x, y;
  DevicePositionInRoom(device, &x, &y);
  return x;
}

int32_t GR_Window_Views_Mouse_Get_Y(int32_t device) {
  int32_t x, y;
  DevicePositionInRoom(device, &x, &y);
  return y;
}
