// The debug overlay: the runner's own frame-timing marks, which the stages of
// a frame push and pop, drawn as coloured bars over the frame with a line of
// frames per second when the overlay switch 2 is on; the panel with the
// runner banner and the switches, opened by a hidden sequence of taps; its
// tiny bitmap-font text and rectangles, which the audio system's views use
// too; and the frame-rate statistics printed at device shutdown.
#pragma once

#include <cstdint>
#include <iterator>

// Marks a frame keeps, and marks open at once (deeper pushes are ignored).
constexpr int32_t kOverlayMaxMarks = 1024;
constexpr int32_t kOverlayMaxOpen = 58;

// Overlay switches (g_CommandLine.debugOverlayFlags).
enum : int32_t {
  kOverlayPanel = 0x1,       // the panel is open
  kOverlayFPS = 0x2,         // frame-rate line and bars
  kOverlayMenu = 0x8,        // the panel's switches respond
  kOverlayAudio = 0x10,      // the audio system's source view
  kOverlaySyncGroup = 0x20,  // the audio system's sync-group view
};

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

struct OverlayState {
  OverlayStats stats = {0x7FFFFFFF, INT32_MIN, 30, 0};
  // One million divided by the microseconds of the last frame (fps_real).
  float fpsReal = 0.0f;
  // Height of a line of overlay text: 14 until the font is measured at
  // DebugOverlay_Init (the glyph of '@' plus 2).
  float lineHeight = 14.0f;
};
extern OverlayState g_Overlay;

// Marks emptied, bar scale set, the font texture made (graphics start-up).
void DebugOverlay_Init();
// Frees the font texture (graphics shutdown).
void DebugOverlay_End();
// Starts a frame of marks: the root mark "Total"; the frame's texture-change
// and batch-flush counts start again from 0.
void DebugOverlay_Timing_Reset();
// Opens a timing mark; colour 0xAARRGGBB.
void DebugOverlay_Timing_Push(uint32_t colour, const char* label);
// Closes the innermost open mark.
void DebugOverlay_Timing_Pop();
// The marks of the frame under way and their count.
const OverlayMark* DebugOverlay_Marks(int32_t* count);
// Once per frame at its end, after the panel's taps (DebugOverlay_Handle_Input,
// with the input): closes the marks, counts the frame rate and draws what the
// switches ask for.
void DebugOverlay_Draw();
// A frame of frameTime microseconds into the statistics (counted from the
// 102nd frame on); gives the whole frames per second.
int32_t DebugOverlay_Count_Frame(int64_t frameTime);
// The statistics on the message console (device shutdown).
void DebugOverlay_Print_FPS_Stats();

// --- Drawing, in display pixels with y downward, inside the drawing state ------------------
// Saves what the overlay changes and sets display-pixel matrices, plain
// render states and the overlay font on the base-texture stage.
void DebugOverlay_Setup_State();
// Puts back what DebugOverlay_Setup_State saved.
void DebugOverlay_Restore_State();
// Colours are 0xAARRGGBB. At most maxChars characters of text; a tab moves
// the pen to the next multiple of 64. Gives the pen's advance.
float DebugOverlay_Draw_Text(uint32_t colour, const char* text, int32_t maxChars, float x, float y, float xScale, float yScale);
// The sum of the glyph widths of at most maxChars characters (0 for
// characters without a glyph, tabs among them).
int32_t DebugOverlay_Text_Width(const char* text, int32_t maxChars);
void DebugOverlay_Fill_Rect(uint32_t colour, float x, float y, float w, float h);
// Formatted text in colour over an outline (the text at the four diagonal
// one-pixel offsets); gives the advance + 2.
float DebugOverlay_Printf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void DebugOverlay_Print_At(float x, float y, uint32_t colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
// Centred across width.
void DebugOverlay_Print_Centred(float y, float width, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void DebugOverlay_Draw_Panel();

// --- The panel's taps --------------------------------------------------------------------
// A hidden sequence: each step a cell of a 10 x 10 grid over the application
// surface and how many cells a tap may miss it by.
struct OverlayTapStep {
  int8_t column, row, tolerance;
};
struct OverlayTapSequence {
  const OverlayTapStep* steps;
  int32_t count;
};
// The one that opens the panel (7 steps) and the one that unlocks its
// switches (8 steps): corners of the grid, then the centre.
constexpr OverlayTapStep kOverlayOpenSteps[] = {{0, 0, 1}, {9, 0, 1}, {9, 9, 1}, {0, 9, 1},
                                                {0, 0, 1}, {9, 9, 1}, {4, 4, 1}};
constexpr OverlayTapStep kOverlayUnlockSteps[] = {{0, 9, 1}, {9, 9, 1}, {0, 9, 1}, {9, 9, 1},
                                                  {4, 4, 1}, {0, 9, 1}, {4, 4, 1}, {9, 9, 1}};
constexpr OverlayTapSequence kOverlayOpenSequence = {kOverlayOpenSteps, int32_t(std::size(kOverlayOpenSteps))};
constexpr OverlayTapSequence kOverlayUnlockSequence = {kOverlayUnlockSteps, int32_t(std::size(kOverlayUnlockSteps))};
// One tap at (x, y) of a w x h area as a step of the sequence: true when it
// completes it. Taps outside the grid change nothing; a tap off the expected
// cell starts the sequence again.
bool DebugOverlay_Gesture_Step(const OverlayTapSequence& sequence, float x, float y, float w, float h);
// A tap at (x, y) of the game area (w x h, the application surface): a step
// of a hidden sequence, or a press of CLOSE or a switch of the open panel.
void DebugOverlay_Tap(float x, float y, float w, float h);
// The application surface's size, which the bars, the panel and the tap grid
// span (the display's before the surface has a size).
float DebugOverlay_Surface_Width();
float DebugOverlay_Surface_Height();
