/*
 * Reads pointer device 0 in window pixels and converts it, afresh on each call, to a room position
 * through a view or to a tap on the debug overlay. Each getter works out both axes and returns
 * one.
 */
#include "Files/IO/Input/Input_Window.h"

#include "Files/Graphics/Graphics_DebugOverlay.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/Input/IO_Main.h"

int32_t GR_Window_Mouse_Get_X() {
  int32_t x = 0, y = 0;
  IO_Mouse_Window_Position(0, &x, &y);
  return x;
}

int32_t GR_Window_Mouse_Get_Y() {
  int32_t x = 0, y = 0;
  IO_Mouse_Window_Position(0, &x, &y);
  return y;
}

namespace {

// Pointer device 0 through one view; an unused view leaves the letterbox's
// right and bottom edges.
void ViewMousePosition(int32_t view, int32_t* x, int32_t* y) {
  int32_t x1, y1;
  // The order matters: this call fills x and y as a fallback, which the conversion below replaces
  // for a view in use.
  GR_Window_Get_Letterbox(&x1, &y1, x, y);
  int32_t wx = 0, wy = 0;
  IO_Mouse_Window_Position(0, &wx, &wy);
  GR_View_Region_Window_To_Room(view, wx - x1, wy - y1, x, y);
}

}  // namespace

int32_t GR_Window_View_Mouse_Get_X(int32_t view) {
  int32_t x, y;
  ViewMousePosition(view, &x, &y);
  return x;
}

int32_t GR_Window_View_Mouse_Get_Y(int32_t view) {
  int32_t x, y;
  ViewMousePosition(view, &x, &y);
  return y;
}

void DebugOverlay_Handle_Input(float areaW, float areaH) {
  if (IO_MouseButtonReleased(1, 0) == 0 || (areaW == 0.0f && areaH == 0.0f)) return;
  const int32_t windowW = GR_Window_Get_Width(), windowH = GR_Window_Get_Height();
  if (windowW <= 0 || windowH <= 0) return;
  int32_t px = 0, py = 0;
  IO_Mouse_Window_Position(0, &px, &py);
  // Scales by area over window: with px = 200, a window 800 wide and an area 400 wide, the tap
  // lands at 100.
  DebugOverlay_Tap(float(px) * areaW / float(windowW), float(py) * areaH / float(windowH),
                   DebugOverlay_Surface_Width(), DebugOverlay_Surface_Height());
}
