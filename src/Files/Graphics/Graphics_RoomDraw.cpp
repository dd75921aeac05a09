/*
 * Places the GUI layer in the window: a scale and an offset are worked out from the window size,
 * the letterboxed area and the GUI settings in g_RoomDraw. Room_ComputeGUITransform does this
 * work, and the point conversions and the view setup call it afresh, so they follow a changed
 * window or setting. Room_SetGUIProjection sets the viewport and projection, then lets
 * Room_SetupGUIView set the view matrix and the visible rectangle in g_View.
 */
#include "Files/Graphics/Graphics_RoomDraw.h"

#include <cmath>
#include <cstring>

#include "Files/Base/Matrix.h"
#include "Files/Base/RealToInt.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/D3DDevice.h"

namespace {

// The values are positional and must stay in the field order of RoomDrawState; the sixteen numbers
// are an identity matrix for guiInverse.
constexpr RoomDrawState kRoomDrawReset = {1.0f,  1.0f,  -1,   -1,   false, kGUIOffsetNone, kGUIOffsetNone, 1.0f, 1.0f,
                                          false, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                          false};

int32_t WindowWidth() { return GR_Window_Get_Width(); }
int32_t WindowHeight() { return GR_Window_Get_Height(); }

}  // namespace

RoomDrawState g_RoomDraw = kRoomDrawReset;

void Room_Draw_Init() { g_RoomDraw = kRoomDrawReset; }

void Room_GUISize(int32_t* width, int32_t* height) {
  int32_t x1, y1, x2, y2;
  GR_Window_Get_Letterbox(&x1, &y1, &x2, &y2);
  const bool maximise = g_RoomDraw.guiMaximise;
  *width = g_RoomDraw.guiWidth >= 0 ? g_RoomDraw.guiWidth : maximise ? WindowWidth() : x2 - x1;
  *height = g_RoomDraw.guiHeight >= 0 ? g_RoomDraw.guiHeight : maximise ? WindowHeight() : y2 - y1;
}

// The matrix leads to coordinates centred on the window, but the inverse starts from window pixels
// counted from the top left, hence the added half window. With a 1280 wide window, a picture from
// x 160 to 1120 and a GUI width of 320, sx is 3 and ox is -480; window x 160 maps back to 160 / 3
// - 160 / 3 = 0.
void Room_ComputeGUITransform(RoomGUITransform* out) {
  const float ww = float(WindowWidth()), wh = float(WindowHeight());
  // The GUI layer spans the game's picture: the letterboxed area of the
  // window (the whole window when the picture is stretched over it).
  int32_t x1, y1, x2, y2;
  GR_Window_Get_Letterbox(&x1, &y1, &x2, &y2);
  const float lw = float(x2 - x1), lh = float(y2 - y1);
  float sx, sy, ox, oy;
  if (!g_RoomDraw.guiMaximise) {
    sx = g_RoomDraw.guiWidth > 0 ? lw / float(g_RoomDraw.guiWidth) : 1.0f;
    sy = g_RoomDraw.guiHeight > 0 ? lh / float(g_RoomDraw.guiHeight) : 1.0f;
    // The projection is centred on the window: the GUI origin at the
    // picture's top left corner.
    ox = float(x1) - ww / 2.0f;
    oy = float(y1) - wh / 2.0f;
  } else {
    ox = -std::floor(ww / 2.0f);
    oy = -std::floor(wh / 2.0f);
    if (g_RoomDraw.guiXOffset != kGUIOffsetNone) ox += g_RoomDraw.guiXOffset;
    if (g_RoomDraw.guiYOffset != kGUIOffsetNone) oy += g_RoomDraw.guiYOffset;
    sx = g_RoomDraw.guiXScale;
    sy = g_RoomDraw.guiYScale;
  }
  // Scale, then translation (row vectors: the translation sits in row 3).
  std::memset(out->matrix, 0, sizeof out->matrix);
  out->matrix[0] = sx;
  out->matrix[5] = sy;
  out->matrix[10] = 1.0f;
  out->matrix[12] = ox;
  out->matrix[13] = oy;
  out->matrix[14] = 1.0f;
  out->matrix[15] = 1.0f;
  std::memset(out->inverse, 0, sizeof out->inverse);
  out->inverse[0] = 1.0f / sx;
  out->inverse[5] = 1.0f / sy;
  out->inverse[10] = 1.0f;
  out->inverse[12] = -(ox + ww / 2.0f) / sx;
  out->inverse[13] = -(oy + wh / 2.0f) / sy;
  out->inverse[14] = -1.0f;
  out->inverse[15] = 1.0f;
  out->sx = sx;
  out->sy = sy;
  out->ox = ox;
  out->oy = oy;
}

void Room_WindowToGUI(float wx, float wy, float* gx, float* gy) {
  RoomGUITransform t;
  Room_ComputeGUITransform(&t);
  *gx = t.inverse[0] * wx + t.inverse[12];
  *gy = t.inverse[5] * wy + t.inverse[13];
}

// The transform's offsets count from the window's centre, so half the window is added back.
void Room_GUIToWindow(float gx, float gy, float* wx, float* wy) {
  RoomGUITransform t;
  Room_ComputeGUITransform(&t);
  *wx = float(WindowWidth()) / 2.0f + t.ox + gx * t.sx;
  *wy = float(WindowHeight()) / 2.0f + t.oy + gy * t.sy;
}

void Room_SetupGUIView() {
  RoomGUITransform t;
  Room_ComputeGUITransform(&t);
  std::memcpy(g_RoomDraw.guiInverse, t.inverse, sizeof t.inverse);
  GR_D3D_Set_Matrix(MATRIX_VIEW, t.matrix);
  const float ww = float(WindowWidth()), wh = float(WindowHeight());
  // A scale of 0 or an absurd offset from game code: edges held in range.
  g_View.rect.left = Real_QuantityToInt32(std::floor((-ww / 2.0f - t.ox) / t.sx));
  // The GUI position shown at the window's right edge, rounded outwards so that a partly visible
  // unit counts: with ww 1280, ox -480 and sx 3, 1120 / 3 gives 374.
  g_View.rect.right = Real_QuantityToInt32(std::ceil((ww / 2.0f - t.ox) / t.sx));
  g_View.rect.top = Real_QuantityToInt32(std::floor((-wh / 2.0f - t.oy) / t.sy));
  g_View.rect.bottom = Real_QuantityToInt32(std::ceil((wh / 2.0f - t.oy) / t.sy));
  GR_View_Invalidate_Bounds();
}

void Room_SetGUIProjection() {
  GR_D3D_Set_Viewport(0, 0, WindowWidth(), WindowHeight());
  float projection[16];
  // While the vertical sign is 1 the height goes in negative, matching a GUI whose top edge lies
  // at -wh / 2; a sign of -1 turns the picture over.
  Matrix_Ortho(projection, float(WindowWidth()), -(g_View.projectionVerticalSign * float(WindowHeight())), 1.0f, 32000.0f);
  GR_D3D_Set_Matrix(MATRIX_PROJECTION, projection);
  Room_SetupGUIView();
  g_RoomDraw.guiViewReady = true;
}
