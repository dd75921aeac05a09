/*
 * Turns a room rectangle into view and projection matrices, tracks the area it covers and reads
 * pixels of the screen back. GR_View_Set_2D stores the rectangle in g_View, hands the matrices to
 * the device and drops the cached world bounds, which GR_View_Get_World_Bounds works out again on
 * demand. The read-back functions map picture or game positions to window pixels, fetch a block
 * from the screen target and pick the wanted pixels out of it. The blocks they return are released
 * with MemoryManager::Free.
 */
#include "Files/Graphics/Graphics_View.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Base/Matrix.h"
#include "Files/Base/RealToInt.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/RenderState.h"
#include "Files/Bitmap/TBitmap.h"
#include "Memory/MemoryManager.h"

ViewState g_View;

// A view of absurd size or place (from a room or from game code) gives edges
// beyond the 32-bit range: they are held at its ends, NaN at 0.
void GR_View_Compute_Bounds(float x, float y, float w, float h, float angle) {
  // An unrotated view needs no trigonometry. Its edges are pushed outwards by 0.999 before the
  // conversion, so that partly covered pixels count as inside: x = 10.5 with w = 100 converts
  // 9.501 and 111.499.
  if (std::fabs(angle) < 0.001f) {
    g_View.rect = {Real_QuantityToInt32(x - 0.999f), Real_QuantityToInt32(y - 0.999f), Real_QuantityToInt32(x + w + 0.999f),
                  Real_QuantityToInt32(y + h + 0.999f)};
    return;
  }
  const float a = angle * kDegToRad;
  // Absolute values make the box size the same for angles in every quadrant.
  const float s = std::fabs(std::sin(a)), c = std::fabs(std::cos(a));
  // Size of the upright box around the rotated rectangle, which keeps the same centre. A 200 by
  // 100 view turned 90 degrees gives a box of 100 by 200, so its edges lie at x + 50, x + 150, y -
  // 50 and y + 150.
  const float bw = c * w + s * h;
  const float bh = s * w + c * h;
  g_View.rect = {Real_QuantityToInt32(x + (w - bw) * 0.5f), Real_QuantityToInt32(y + (h - bh) * 0.5f), Real_QuantityToInt32(x + (w + bw) * 0.5f),
                Real_QuantityToInt32(y + (h + bh) * 0.5f)};
}

// Works in a fixed order: the rectangle and its bounds are stored, the view matrix is set, then
// the projection, and last the cached world bounds are dropped, since they derive from the
// rectangle just replaced.
void GR_View_Set_2D(float x, float y, float w, float h, float angle) {
  g_View.parameters = {x, y, w, h, angle};
  GR_View_Compute_Bounds(x, y, w, h, angle);
  const float cx = x + w / 2.0f, cy = y + h / 2.0f;
  // The rotation is carried by the camera's up vector alone; angle 0 gives (0, 1, 0), and the
  // camera keeps looking at the middle of the rectangle.
  const float r = -angle * kDegToRad;
  const Vector3 up = {std::sin(r), std::cos(r), 0.0f};
  const Vector3 target = {cx, cy, 0.0f};
  float view[16], projection[16];
  if (g_RenderSettings.mode3D && g_RenderSettings.perspective) {
    // The camera stands w in front of the z = 0 plane, and the projection gets a size of 1 by h /
    // w at near distance 1. For 640 by 480 that is 1 by 0.75 at distance 1, which widens to 640 by
    // 480 at distance 640, so 2-D drawing at depth 0 keeps its size.
    Matrix_LookAt(view, Vector3{cx, cy, -w}, target, up);
    GR_D3D_Set_Matrix(MATRIX_VIEW, view);
    GR_3D_ProjectionState = {0, 1.0f, 32000.0f};
    Matrix_Perspective(projection, w / w, (h / w) * g_View.projectionVerticalSign, 1.0f, 32000.0f);
  } else {
    // With the camera at -16000 and a depth range of 1 to 32000, z values from -15999 to 16000 are
    // visible, so drawing depths on both sides of 0 fit.
    Matrix_LookAt(view, Vector3{cx, cy, -16000.0f}, target, up);
    GR_D3D_Set_Matrix(MATRIX_VIEW, view);
    GR_3D_ProjectionState = {1, 1.0f, 32000.0f};
    float height = g_View.projectionVerticalSign * h;
    // Outside 3-D mode the height is negated once more: h = 480 with a sign of +1 passes -480,
    // which turns the picture's y axis over.
    if (!g_RenderSettings.mode3D) height = -height;
    Matrix_Ortho(projection, w, height, 1.0f, 32000.0f);
  }
  GR_D3D_Set_Matrix(MATRIX_PROJECTION, projection);
  GR_View_Invalidate_Bounds();
}

// Inverts a 4x4 matrix in place from its cofactors. The result is gathered in a separate array
// because each entry still needs the original values. For a determinant of 0 it returns 0 and
// leaves m as it was, which GR_View_Get_World_Bounds relies on.
int Matrix_Inverse(float* m) {
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Expands along the first row of m; its cofactors sit in the first column of inv because inv is
  // already transposed.
  const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  if (det == 0.0f) return 0;
  const float r = 1.0f / det;
  for (int i = 0; i < 16; ++i) m[i] = inv[i] * r;
  return 1;
}

void GR_View_Invalidate_Bounds() { g_Device.worldBoundsValid = 0; }

// Returns the cached box while the flag holds. Otherwise it carries the four corners of the view
// rectangle back through the inverse world matrix and takes the smallest upright box around them.
// The reference points into g_View, so its contents change at the next recomputation.
const GR_IntRect& GR_View_Get_World_Bounds() {
  if (g_Device.worldBoundsValid) return g_View.worldBounds;
  float m[16];
  // A copy is inverted, as the inversion works in place and the device's own world matrix must
  // stay unchanged.
  std::memcpy(m, g_Device.matrices[MATRIX_WORLD], 64);
  Matrix_Inverse(m);  // a singular world maps the corners itself
  const GR_IntRect& v = g_View.rect;
  const float corners[4][2] = {{static_cast<float>(v.left), static_cast<float>(v.top)},
                               {static_cast<float>(v.right), static_cast<float>(v.top)},
                               {static_cast<float>(v.right), static_cast<float>(v.bottom)},
                               {static_cast<float>(v.left), static_cast<float>(v.bottom)}};
  // Starts inside out, so the first corner replaces all four edges.
  GR_IntRect b = {0x7FFFFFFF, 0x7FFFFFFF, INT32_MIN, INT32_MIN};
  for (const auto& c : corners) {
    // A corner is a row vector with z = 0, so m[12] and m[13] hold the translation. A world matrix
    // that scales by 2 has an inverse with m[0] = 0.5, and a corner at x = 100 lands at 50.
    const int32_t x = Real_QuantityToInt32(c[0] * m[0] + c[1] * m[4] + m[12]);
    const int32_t y = Real_QuantityToInt32(c[0] * m[1] + c[1] * m[5] + m[13]);
    if (x < b.left) b.left = x;
    if (y < b.top) b.top = y;
    if (x > b.right) b.right = x;
    if (y > b.bottom) b.bottom = y;
  }
  g_View.worldBounds = b;
  g_Device.worldBoundsValid = 1;
  return g_View.worldBounds;
}

void GR_D3D_Set_Viewport(int x, int y, int w, int h) {
  if (!GR_D3D_Ready()) return;
  // Geometry still waiting in the batch belongs to the old viewport and has to be drawn before the
  // new one applies.
  GR_D3D_Flush_Batch();
  GR_D3D_Apply_Viewport(x, y, w, h);
}

void GR_D3D_Set_Window_Size(int w, int h) {
  // The drawing area is held to the display size: asking for 800 on a display 640 wide gives 640.
  // The comparison below uses the held values, so repeated oversized requests do nothing.
  if (w > g_Device.displayWidth) w = g_Device.displayWidth;
  if (h > g_Device.displayHeight) h = g_Device.displayHeight;
  if (w == g_Device.drawingAreaWidth && h == g_Device.drawingAreaHeight) return;
  // The size is recorded and the 2-D view reset even when the device is not ready; only the flush
  // and the viewport wait on it.
  g_Device.drawingAreaWidth = w;
  g_Device.drawingAreaHeight = h;
  if (GR_D3D_Ready()) {
    GR_D3D_Flush_Batch();
    GR_D3D_Apply_Viewport(0, 0, w, h);
  }
  GR_View_Set_2D(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 0.0f);
}

void GR_D3D_Get_Window_Size(int* w, int* h) {
  *w = g_Device.drawingAreaWidth;
  *h = g_Device.drawingAreaHeight;
}

void GR_D3D_Set_Default_View() {
  // Uses the display size, which can be larger than the current drawing area.
  GR_View_Set_2D(0.0f, 0.0f, static_cast<float>(g_Device.displayWidth), static_cast<float>(g_Device.displayHeight), 0.0f);
}

// --- Screen read-back ----------------------------------------------------------------------
// The game's picture (the application surface, at its own size) is shown
// scaled into the letterboxed area of the window; the screen is read back in
// the picture's pixels, each taken from the window pixel that shows its middle.

namespace {

float PictureWidth() { return float(GR_AppSurface_Get_Width()); }
float PictureHeight() { return float(GR_AppSurface_Get_Height()); }

// The window pixel showing the picture point (px, py); false when the point
// lies outside the picture.
bool PictureToWindow(float px, float py, int32_t* wx, int32_t* wy) {
  const float pw = PictureWidth(), ph = PictureHeight();
  // Written as a negated test so that NaN is refused too. It also refuses every point of a picture
  // of size 0, which keeps the divisions below from dividing by zero.
  if (!(px >= 0.0f && py >= 0.0f && px < pw && py < ph)) return false;
  int32_t x1, y1, x2, y2;
  GR_Window_Get_Letterbox(&x1, &y1, &x2, &y2);
  *wx = x1 + int32_t(px * float(x2 - x1) / pw);
  *wy = y1 + int32_t(py * float(y2 - y1) / ph);
  return true;
}

}  // namespace

// Maps the middles of the first and last pixel to find the window area to fetch, then samples that
// area once per picture pixel. If both corners lie inside the picture, so does everything between
// them, which is why the later mapping calls go unchecked.
uint8_t* GR_Screen_Read_Picture(int x, int y, int w, int h) {
  if (w < 1 || h < 1 || w > kMaxReadBackSize || h > kMaxReadBackSize) return nullptr;
  int32_t left, top, right, bottom;
  if (!PictureToWindow(float(x) + 0.5f, float(y) + 0.5f, &left, &top)) return nullptr;
  if (!PictureToWindow(float(x) + float(w) - 0.5f, float(y) + float(h) - 0.5f, &right, &bottom)) return nullptr;
  // Both corner pixels belong to the area, hence the + 1.
  const int shownW = right - left + 1, shownH = bottom - top + 1;
  uint8_t* shown = GR_D3D_Read_Texture_Pixels(g_Device.pScreenTarget, left, top, shownW, shownH);
  if (shown == nullptr) return nullptr;
  // Equal sizes mean one window pixel per picture pixel, so the fetched block is handed over as it
  // is.
  if (shownW == w && shownH == h) return shown;
  // The window column of each picture column, the window row of each row.
  std::vector<int32_t> columns(static_cast<size_t>(w)), rows(static_cast<size_t>(h));
  // For a picture 320 wide shown 640 wide from window column 0, picture columns 0, 1 and 2 take
  // window columns 1, 3 and 5.
  for (int c = 0; c < w; ++c) PictureToWindow(float(x + c) + 0.5f, float(y) + 0.5f, &columns[size_t(c)], &top);
  for (int r = 0; r < h; ++r) PictureToWindow(float(x) + 0.5f, float(y + r) + 0.5f, &left, &rows[size_t(r)]);
  // The first entries equal the left and top edges of the fetched block, so subtracting them turns
  // window positions into indices inside it. Columns 1, 3 and 5 become 0, 2 and 4 of a block 5
  // wide.
  const int32_t shownLeft = columns.front(), shownTop = rows.front();
  const size_t rowBytes = size_t(w) * 4;
  auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(rowBytes * size_t(h)), __FILE__, __LINE__, MemoryFill::Zero));
  for (int r = 0; r < h; ++r) {
    const uint8_t* from = shown + size_t(rows[size_t(r)] - shownTop) * size_t(shownW) * 4;
    uint8_t* to = block + size_t(r) * rowBytes;
    for (int c = 0; c < w; ++c) std::memcpy(to + size_t(c) * 4, from + size_t(columns[size_t(c)] - shownLeft) * 4, 4);
  }
  // The fetched block is released here because the caller receives only the resampled one.
  MemoryManager::Free(shown);
  return block;
}

namespace {

// The window point (not yet whole) showing game position (x, y) by
// draw_getpixel's rule: on the GUI layer while it is drawn, a GUI position;
// else a room position through view region `view` onto the drawing area,
// then through the port scales onto the picture and the letterbox onto the
// window. The middle of the pixel at a whole position is taken.
void GamePointToWindow(int32_t view, float x, float y, float* wx, float* wy) {
  if (g_RoomDraw.guiDrawing) {
    Room_GUIToWindow(std::floor(x) + 0.5f, std::floor(y) + 0.5f, wx, wy);
    return;
  }
  int32_t px = 0, py = 0;
  // Also fills px and py for an unusable region, with the rounded room position, so the steps
  // below have values in either case.
  GR_View_Room_To_Window(view, x, y, &px, &py);
  // Adding 0.5 aims at the pixel's middle before scaling. With px = 10, a port scale of 1 and a
  // 320-wide picture shown 640 wide from column 0, the result is 21.
  int32_t x1, y1, x2, y2;
  GR_Window_Get_Letterbox(&x1, &y1, &x2, &y2);
  *wx = float(x1) + (float(px) + 0.5f) * g_RoomDraw.portScaleX * float(x2 - x1) / PictureWidth();
  *wy = float(y1) + (float(py) + 0.5f) * g_RoomDraw.portScaleY * float(y2 - y1) / PictureHeight();
}

// The part of the window that game positions can be read from: the picture's
// letterboxed rectangle, or the whole window on the GUI layer.
void ReadableArea(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  // Right and bottom are exclusive in both cases, as WindowPixelIn expects.
  if (g_RoomDraw.guiDrawing) {
    *left = *top = 0;
    *right = GR_Window_Get_Width();
    *bottom = GR_Window_Get_Height();
    return;
  }
  GR_Window_Get_Letterbox(left, top, right, bottom);
}

// The window pixel of a window point when it lies in the readable area.
bool WindowPixelIn(float wx, float wy, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t* x, int32_t* y) {
  // The negated test also refuses NaN, and it comes before the casts because converting a float
  // outside the integer range is undefined. On this failure x and y keep their old values.
  if (!(wx >= float(left) && wy >= float(top) && wx < float(right) && wy < float(bottom))) return false;
  *x = int32_t(wx);
  *y = int32_t(wy);
  // Checked again in whole numbers, since a float cannot hold every integer above 16777216 and
  // float(right) may have been rounded up.
  return *x < right && *y < bottom;
}

}  // namespace

bool GR_Screen_Window_Pixel_Of(int32_t view, float x, float y, int32_t* wx, int32_t* wy) {
  float fx = 0.0f, fy = 0.0f;
  GamePointToWindow(view, x, y, &fx, &fy);
  int32_t left, top, right, bottom;
  ReadableArea(&left, &top, &right, &bottom);
  return WindowPixelIn(fx, fy, left, top, right, bottom, wx, wy);
}

// Finds the window area that the requested positions can fall into, fetches it in one read, then
// maps each position separately and copies its pixel. Positions that map outside the area keep the
// block's zero fill.
uint8_t* GR_Screen_Read_Game(int32_t view, int x, int y, int w, int h) {
  if (w < 1 || h < 1 || w > kMaxReadBackSize || h > kMaxReadBackSize) return nullptr;
  // The mapping is affine but for rounding: the corners' window points, a
  // pixel wider on each side, bound every pixel's.
  float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
  // Bit 0 of k selects the right edge and bit 1 the bottom edge, so k runs through top left, top
  // right, bottom left and bottom right.
  for (int k = 0; k < 4; ++k) {
    float fx = 0.0f, fy = 0.0f;
    GamePointToWindow(view, float(x + ((k & 1) ? w - 1 : 0)), float(y + ((k & 2) ? h - 1 : 0)), &fx, &fy);
    // Refuses NaN and far-off points before the conversion to 32-bit integers; the limit of 1e9
    // leaves room for the margins added below.
    if (!(std::fabs(fx) < 1e9f && std::fabs(fy) < 1e9f)) return nullptr;
    // The first corner seeds the limits; starting from 0 would wrongly pull the window's origin
    // into the box.
    minX = k == 0 ? fx : std::min(minX, fx);
    maxX = k == 0 ? fx : std::max(maxX, fx);
    minY = k == 0 ? fy : std::min(minY, fy);
    maxY = k == 0 ? fy : std::max(maxY, fy);
  }
  int32_t left, top, right, bottom;
  ReadableArea(&left, &top, &right, &bottom);
  // The margins absorb the rounding of single positions, and the box is cut to the readable area.
  // Corners at 21.0 and 25.0 give columns 20 up to but not including 27.
  const int32_t boxL = std::max(left, int32_t(std::floor(minX)) - 1), boxT = std::max(top, int32_t(std::floor(minY)) - 1);
  const int32_t boxR = std::min(right, int32_t(std::floor(maxX)) + 2), boxB = std::min(bottom, int32_t(std::floor(maxY)) + 2);
  // A box that misses the readable area comes out empty or negative and ends here.
  if (boxR - boxL < 1 || boxB - boxT < 1 || boxR - boxL > kMaxReadBackSize || boxB - boxT > kMaxReadBackSize) return nullptr;
  uint8_t* shown = GR_D3D_Read_Texture_Pixels(g_Device.pScreenTarget, boxL, boxT, boxR - boxL, boxB - boxT);
  if (shown == nullptr) return nullptr;
  const size_t rowBytes = size_t(w) * 4;
  auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(rowBytes * size_t(h)), __FILE__, __LINE__, MemoryFill::Zero));
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      float fx = 0.0f, fy = 0.0f;
      GamePointToWindow(view, float(x + c), float(y + r), &fx, &fy);
      int32_t px = 0, py = 0;
      // Tested against the fetched box, not the whole readable area, so the index below stays
      // inside the block.
      if (!WindowPixelIn(fx, fy, boxL, boxT, boxR, boxB, &px, &py)) continue;
      std::memcpy(block + size_t(r) * rowBytes + size_t(c) * 4, shown + (size_t(py - boxT) * size_t(boxR - boxL) + size_t(px - boxL)) * 4, 4);
    }
  }
  MemoryManager::Free(shown);
  return block;
}

TBitmap* GR_Screen_Copy_To_Bitmap(int32_t view, int x, int y, int w, int h) {
  // The edges can sit at the ends of the 32-bit range, where their difference would overflow 32
  // bits.
  const int64_t viewW = static_cast<int64_t>(g_View.rect.right) - g_View.rect.left;
  const int64_t viewH = static_cast<int64_t>(g_View.rect.bottom) - g_View.rect.top;
  // A negative start moves to 0 and the requested size is kept; the size is then cut to what the
  // view has left. In a view 640 wide, x = 600 and w = 100 leave 40.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  int64_t cw = w, ch = h;
  if (cw > viewW - x) cw = viewW - x;
  if (ch > viewH - y) ch = viewH - y;
  if (cw < 1 || ch < 1) return nullptr;
  // Created after the size check, so the null return leaves no bitmap behind. From here on a
  // bitmap is returned even when no pixels could be read.
  TBitmap* bitmap = TBitmap_Create();
  bitmap->SetWidth(static_cast<int32_t>(cw));
  bitmap->SetHeight(static_cast<int32_t>(ch));
  bitmap->SetPixelFormat(BITMAP_FORMAT_32);
  // What no pixel of the picture shows reads as nothing.
  uint8_t* block = GR_Screen_Read_Game(view, x, y, static_cast<int>(cw), static_cast<int>(ch));
  if (block != nullptr) {
    const size_t rowBytes = static_cast<size_t>(cw) * 4;
    for (int32_t r = 0; r < ch; ++r) {
      uint8_t* row = nullptr;
      int32_t rowSize = 0;
      bitmap->GetScanLine(r, &row, &rowSize);
      // A row is copied only if the bitmap supplies a line long enough for it; other rows are left
      // alone.
      if (row != nullptr && static_cast<size_t>(rowSize) >= rowBytes) std::memcpy(row, block + rowBytes * static_cast<size_t>(r), rowBytes);
    }
    bitmap->ReleaseScanLine();
    MemoryManager::Free(block);
  }
  return bitmap;
}

uint32_t GR_Screen_Get_Window_Pixel(int x, int y) {
  uint8_t* block = GR_D3D_Read_Texture_Pixels(g_Device.pScreenTarget, x, y, 1, 1);
  if (block == nullptr) return 0;
  // The first byte ends up lowest: 10 20 30 FF in hex becomes 0xFF302010. The last byte is widened
  // to unsigned first, because shifting a value of 128 or more by 24 would run into the sign bit
  // of an int.
  const uint32_t pixel = block[0] | (block[1] << 8) | (block[2] << 16) | (static_cast<uint32_t>(block[3]) << 24);
  MemoryManager::Free(block);
  return pixel;
}

uint32_t GR_Screen_Get_Pixel(int32_t view, float x, float y) {
  int32_t wx = 0, wy = 0;
  // A result of 0 can mean that nothing shows the position or that the pixel itself is transparent
  // black; callers that must tell these apart need GR_Screen_Window_Pixel_Of.
  if (!GR_Screen_Window_Pixel_Of(view, x, y, &wx, &wy)) return 0;
  return GR_Screen_Get_Window_Pixel(wx, wy);
}
