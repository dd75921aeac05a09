// The debug overlay: the runner's own frame-timing marks, which the stages of
// a frame push and pop, drawn as coloured bars over the frame when the overlay
// switch 2 is on, and the frame-rate statistics printed at device shutdown.
#pragma once

#include <cstdint>

// Marks a frame keeps, and marks open at once (deeper pushes are ignored).
constexpr int32_t kOverlayMaxMarks = 1024;
constexpr int32_t kOverlayMaxOpen = 58;

struct OverlayMark {
  int64_t start;  // microseconds of Timing_Time
  int64_t end;    // 0 while open
  uint32_t colour;  // 0xAARRGGBB
  const char* name;
};

// Statistics of the run: frames from the 102nd on are counted.
struct OverlayStats {
  int32_t minFPS;
  int32_t maxFPS;
  int32_t avgFPS;
  int32_t frames;
};
extern OverlayStats g_OverlayStats;
// One million divided by the microseconds of the last frame (fps_real).
extern float g_FPSReal;

// Marks emptied, bar scale set (graphics start-up).
void DebugOverlay_Init();
// Starts a frame of marks: the root mark "Total".
void DebugOverlay_Timing_Reset();
// Opens a timing mark; colour 0xAARRGGBB.
void DebugOverlay_Timing_Push(uint32_t colour, const char* label);
// Closes the innermost open mark.
void DebugOverlay_Timing_Pop();
// The marks of the frame under way and their count.
const OverlayMark* DebugOverlay_Marks(int32_t* count);
// Once per frame at its end: closes the marks, counts the frame rate and,
// with switch 2, draws the bars.
void DebugOverlay_Draw();
// The statistics on the message console (device shutdown).
void DebugOverlay_Print_FPS_Stats();
// A filled rectangle in display pixels; colour 0xAARRGGBB.
void DebugOverlay_Fill_Rect(uint32_t colour, float x, float y, float w, float h);
