// Frame timing marks live for one frame in a fixed array; the overlay frame
// closes them, turns the root mark's length into the frame rate for the run's
// statistics and, with switch 2, draws one bar per mark straight into the
// vertex batcher, the whole width standing for 1/15 second.
#include "Files/Graphics/Graphics_DebugOverlay.h"

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Main.h"

OverlayStats g_OverlayStats = {0x7FFFFFFF, INT32_MIN, 30, 0};

namespace {

constexpr float kBarScale = 66666.664f;  // microseconds across the width
constexpr uint32_t kRootColour = 0xFF000080u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int32_t kFirstCountedFrame = 101;  // frames before it are not counted
constexpr float kBarTop = 10.0f, kBarBottom = 20.0f, kTickTop = 8.0f;

OverlayMark g_Marks[kOverlayMaxMarks];
OverlayMark* g_Open[kOverlayMaxOpen];
int32_t g_MarkCount = 0;
int32_t g_OpenCount = 0;
int64_t g_FrameStart = 0;
bool g_Started = false;
int64_t g_PreviousFrameTime = 0;

// 0xAARRGGBB to the batcher's colour (red in the low byte).
uint32_t VertexColour(uint32_t argb) {
  return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

void Quad(VertexTCP* v, float x0, float y0, float x1, float y1, float z, uint32_t colour) {
  const float xs[6] = {x0, x1, x1, x1, x0, x0};
  const float ys[6] = {y0, y0, y1, y1, y1, y0};
  for (int k = 0; k < 6; ++k) v[k] = VertexTCP{0.0f, 0.0f, colour, xs[k], ys[k], z};
}

void DrawBars() {
  const float width = float(g_DisplayWidth);
  VertexTCP* v = static_cast<VertexTCP*>(
      GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, nullptr, int32_t(sizeof(VertexTCP)), 6 * (g_MarkCount + 1)));
  if (v == nullptr) return;
  Quad(v, 0.0f, kBarTop, float(g_PreviousFrameTime) / kBarScale * width, kBarBottom, 0.5f, VertexColour(kWhite));
  v += 6;
  for (int32_t i = 0; i < g_MarkCount; ++i, v += 6) {
    const OverlayMark& m = g_Marks[i];
    const int64_t end = m.end != 0 ? m.end : m.start;
    Quad(v, float(m.start - g_FrameStart) / kBarScale * width, kBarTop, float(end - g_FrameStart) / kBarScale * width,
         kBarBottom, 0.5f, VertexColour(m.colour));
  }
  VertexTCP* t = static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(PRIM_LINELIST, nullptr, int32_t(sizeof(VertexTCP)), 10));
  if (t == nullptr) return;
  const int32_t quarter = int32_t(width) / 4;
  for (int k = 0; k < 5; ++k) {
    t[2 * k] = VertexTCP{0.0f, 0.0f, VertexColour(kWhite), float(k * quarter), kTickTop, 0.4f};
    t[2 * k + 1] = VertexTCP{0.0f, 0.0f, VertexColour(kWhite), float(k * quarter), kBarBottom, 0.4f};
  }
}

}  // namespace

void DebugOverlay_Init() {
  g_OpenCount = 0;
  g_MarkCount = 0;
  g_Started = false;
}

void DebugOverlay_Timing_Reset() {
  g_OpenCount = 0;
  g_MarkCount = 0;
  g_Started = true;
  g_FrameStart = Timing_Time();
  DebugOverlay_Timing_Push(kRootColour, "Total");
}

void DebugOverlay_Timing_Push(uint32_t colour, const char* label) {
  if (!g_Started) DebugOverlay_Timing_Reset();
  if (g_MarkCount >= kOverlayMaxMarks || g_OpenCount >= kOverlayMaxOpen) return;
  OverlayMark& mark = g_Marks[g_MarkCount++];
  mark = OverlayMark{Timing_Time(), 0, colour, label};
  g_Open[g_OpenCount++] = &mark;
}

void DebugOverlay_Timing_Pop() {
  if (g_OpenCount == 0) return;
  g_Open[--g_OpenCount]->end = Timing_Time();
}

const OverlayMark* DebugOverlay_Marks(int32_t* count) {
  *count = g_MarkCount;
  return g_Marks;
}

float g_FPSReal = 0.0f;

void DebugOverlay_Draw() {
  if (!g_Started) DebugOverlay_Timing_Reset();
  // The innermost open mark ends now; marks still open stay without an end.
  if (g_OpenCount > 0) g_Open[g_OpenCount - 1]->end = Timing_Time();
  g_OpenCount = 0;

  const OverlayMark& root = g_Marks[0];
  int64_t frameTime = (root.end != 0 ? root.end : Timing_Time()) - root.start;
  if (frameTime <= 0) frameTime = 1;
  const float fps = 1000000.0f / float(frameTime);
  g_FPSReal = fps;
  OverlayStats& s = g_OverlayStats;
  if (s.frames > kFirstCountedFrame - 1) {
    const int32_t whole = int32_t(fps);
    if (whole < s.minFPS) s.minFPS = whole;
    if (whole > s.maxFPS) s.maxFPS = whole;
    s.avgFPS = (s.avgFPS + whole) / 2;
  }
  s.frames++;

  // The bars, over the frame in display pixels.
  if ((g_DebugOverlayFlags & 2) != 0 && g_RunDebuggerPaused == 0 && GR_D3D_Ready()) {
    GR_View_Set_2D(0.0f, 0.0f, float(g_DisplayWidth), float(g_DisplayHeight), 0.0f);
    DrawBars();
  }
  g_PreviousFrameTime = frameTime;
  g_Started = false;
}

void DebugOverlay_Print_FPS_Stats() {
  DebugConsole->Output("---------------------------------------------------------------\n");
  DebugConsole->Output("minFPS, maxFPS, avgFPS\n");
  DebugConsole->Output("%d, %d, %d\n", g_OverlayStats.minFPS, g_OverlayStats.maxFPS, g_OverlayStats.avgFPS);
  DebugConsole->Output("---------------------------------------------------------------\n");
}

void DebugOverlay_Fill_Rect(uint32_t colour, float x, float y, float w, float h) {
  VertexTCP* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLESTRIP, nullptr, int32_t(sizeof(VertexTCP)), 4));
  if (v == nullptr) return;
  const uint32_t c = VertexColour(colour);
  v[0] = VertexTCP{0.0f, 0.0f, c, x, y + h, 0.0f};
  v[1] = VertexTCP{0.0f, 0.0f, c, x, y, 0.0f};
  v[2] = VertexTCP{0.0f, 0.0f, c, x + w, y + h, 0.0f};
  v[3] = VertexTCP{0.0f, 0.0f, c, x + w, y, 0.0f};
}
