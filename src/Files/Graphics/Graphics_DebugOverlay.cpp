// Frame timing marks live for one frame in a fixed array; the overlay frame
// closes them, turns the root mark's length into the frame rate for the run's
// statistics and draws, as its switches ask, the bars (the whole width
// standing for 1/15 second) under a line of frames per second, and the panel.
// Text and rectangles go straight into the vertex batcher: text in the
// built-in font page, one request per text.
#include "Files/Graphics/Graphics_DebugOverlay.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/Matrix.h"
#include "Files/Base/RealToInt.h"
#include "Files/Base/Timing.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/RenderState.h"
#include "Files/Graphics_API/Textures.h"
#include "Files/Option/Option_Main.h"
#include "Files/Base/RunState.h"
#include "Files/Base/GameFile.h"
#include "Files/Base/CommandLine.h"

OverlayState g_Overlay;

namespace {

// A frame of 1/60 second, about 16667 microseconds, fills a quarter of the width, which is the
// spacing of the ticks.
constexpr float kBarScale = 66666.664f;  // microseconds across the width
// These colours are 0xAARRGGBB and go through VertexColour before they reach a vertex.
constexpr uint32_t kRootColour = 0xFF000080u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kPanelColour = 0xC0000000u;
// Compared with the stats counter before it is incremented, so a frame is measured once the
// counter has reached 101.
constexpr int32_t kFirstCountedFrame = 101;  // frames before it are not counted
constexpr float kBarTop = 10.0f, kBarBottom = 20.0f, kTickTop = 8.0f;
constexpr float kTextDepth = 0.7f;
// Formatted text is cut to 2047 characters and its terminator.
constexpr int32_t kFormatSize = 2048;
constexpr int32_t kTabWidth = 64;
// The font page's size, which its glyph table's pixel positions refer to.
constexpr float kFontPageWidth = 256.0f, kFontPageHeight = 128.0f;

// The banner's version and build tag, and the game-area rectangles of the
// panel that react to taps.
constexpr int32_t kBannerMajor = 1, kBannerMinor = 4, kBannerBuild = 1522;
constexpr const char* kBuildTag = "linux";

// Kept in the order of the pushes, with the frame's root mark first.
OverlayMark g_Marks[kOverlayMaxMarks];
// The stack of marks not yet closed. It points into g_Marks, whose elements never move.
OverlayMark* g_Open[kOverlayMaxOpen];
int32_t g_MarkCount = 0;
int32_t g_OpenCount = 0;
int64_t g_FrameStart = 0;
// False between the overlay's draw and the next push or reset, which then begins a new set of
// marks.
bool g_Started = false;
int64_t g_PreviousFrameTime = 0;
// The device's running counts when the frame of marks began.
uint32_t g_TextureBindsAtStart = 0;
uint32_t g_DrawsAtStart = 0;
// Steps matched so far, shared by the opening and the unlocking sequence since just one of them is
// listened for at a time.
int32_t g_TapProgress = 0;

// The font page and its glyph table (x, y, width, height per character from
// kEmbeddedFontFirst): the texture is made at graphics start-up.
CTexture* g_pFontTexture = nullptr;
const uint8_t* g_pGlyphs = nullptr;

// Fetched on first use, so text can be measured without the font texture having been made.
const uint8_t* Glyphs() {
  if (g_pGlyphs == nullptr) g_pGlyphs = EmbeddedImages_FontGlyphs();
  return g_pGlyphs;
}

void LoadFont() {
  Glyphs();
  if (g_pFontTexture == nullptr) g_pFontTexture = EmbeddedImages_CreateTexture(kEmbeddedFontImage);
}

// The glyph entry of a character, or null for one the table lacks.
const uint8_t* Glyph(uint8_t c) {
  if (c < kEmbeddedFontFirst || c > kEmbeddedFontLast) return nullptr;
  // Four bytes per character, so the second character of the table starts at offset 4.
  return Glyphs() + 4 * (c - kEmbeddedFontFirst);
}

// 0xAARRGGBB to the batcher's colour (red in the low byte).
uint32_t VertexColour(uint32_t argb) {
  // Alpha and green stay while red and blue change places: 0xFF000080 becomes 0xFF800000.
  return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

// Two triangles: top-left, top-right, bottom-right, bottom-right, bottom-left, top-left.
void Quad(VertexTCP* v, float x0, float y0, float x1, float y1, float z, uint32_t colour, float u0 = 0.0f,
          float v0 = 0.0f, float u1 = 0.0f, float v1 = 0.0f) {
  // Untextured callers leave the texture coordinates at zero.
  const float xs[6] = {x0, x1, x1, x1, x0, x0};
  const float ys[6] = {y0, y0, y1, y1, y1, y0};
  const float us[6] = {u0, u1, u1, u1, u0, u0};
  const float vs[6] = {v0, v0, v1, v1, v1, v0};
  for (int k = 0; k < 6; ++k) v[k] = VertexTCP{us[k], vs[k], colour, xs[k], ys[k], z};
}

void DrawBars() {
  const float width = DebugOverlay_Surface_Width();
  // One quad for the previous frame and one for each mark, in a single request.
  VertexTCP* v = static_cast<VertexTCP*>(
      GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, nullptr, int32_t(sizeof(VertexTCP)), 6 * (g_MarkCount + 1)));
  if (v == nullptr) return;
  // The previous frame's white bar goes first and the marks are painted over it; white remains
  // visible where this frame is shorter than the last.
  Quad(v, 0.0f, kBarTop, float(g_PreviousFrameTime) / kBarScale * width, kBarBottom, 0.5f, VertexColour(kWhite));
  v += 6;
  for (int32_t i = 0; i < g_MarkCount; ++i, v += 6) {
    const OverlayMark& m = g_Marks[i];
    // A mark without an end is drawn with no width.
    const int64_t end = m.end != 0 ? m.end : m.start;
    Quad(v, float(m.start - g_FrameStart) / kBarScale * width, kBarTop, float(end - g_FrameStart) / kBarScale * width,
         kBarBottom, 0.5f, VertexColour(m.colour));
  }
  // Asking for lines submits the pending triangles, so the bars must be completely written by now.
  VertexTCP* t = static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(PRIM_LINELIST, nullptr, int32_t(sizeof(VertexTCP)), 10));
  if (t == nullptr) return;
  // Whole pixels: a width of 1023 puts the ticks 255 apart, the last at 1020.
  const int32_t quarter = int32_t(width) / 4;
  for (int k = 0; k < 5; ++k) {
    t[2 * k] = VertexTCP{0.0f, 0.0f, VertexColour(kWhite), float(k * quarter), kTickTop, 0.4f};
    t[2 * k + 1] = VertexTCP{0.0f, 0.0f, VertexColour(kWhite), float(k * quarter), kBarBottom, 0.4f};
  }
}

// The state DebugOverlay_Setup_State saved.
struct SavedState {
  int32_t cull, zenable, lighting, fog, blend;
  float view[16], projection[16], world[16];
  D3DViewportRecord viewport;
};
// There is one copy only, so each setup must be restored before the next; a nested setup would
// overwrite the game's state with the overlay's.
SavedState g_Saved;

}  // namespace

float DebugOverlay_Surface_Width() {
  // Falls back to the display while the application surface has no width.
  const int32_t w = GR_AppSurface_Get_Width();
  return float(w > 0 ? w : g_Device.displayWidth);
}
float DebugOverlay_Surface_Height() {
  const int32_t h = GR_AppSurface_Get_Height();
  return float(h > 0 ? h : g_Device.displayHeight);
}

void DebugOverlay_Init() {
  g_OpenCount = 0;
  g_MarkCount = 0;
  g_Started = false;
  LoadFont();
  // The height of '@' plus two pixels serves as the line spacing.
  if (const uint8_t* at = Glyph('@')) g_Overlay.lineHeight = float(at[3]) + 2.0f;
}

void DebugOverlay_End() {
  if (g_pFontTexture != nullptr) CTexture_Free(g_pFontTexture);
  // Cleared so that a later init makes the texture again.
  g_pFontTexture = nullptr;
}

void DebugOverlay_Timing_Reset() {
  g_OpenCount = 0;
  g_MarkCount = 0;
  // Must be set before the push below: a push that finds it false calls this function, and the two
  // would recurse without end.
  g_Started = true;
  // Taken before the root mark, so the marks' offsets in the bars start at zero or just after.
  g_FrameStart = Timing_Time();
  g_TextureBindsAtStart = g_TextureState.bindCount;
  g_DrawsAtStart = g_Batch.drawCount;
  DebugOverlay_Timing_Push(kRootColour, "Total");
}

void DebugOverlay_Timing_Push(uint32_t colour, const char* label) {
  if (!g_Started) DebugOverlay_Timing_Reset();
  // When either array is full the mark is not recorded.
  if (g_MarkCount >= kOverlayMaxMarks || g_OpenCount >= kOverlayMaxOpen) return;
  OverlayMark& mark = g_Marks[g_MarkCount++];
  // An end of 0 means the mark is still open.
  mark = OverlayMark{Timing_Time(), 0, colour, label};
  g_Open[g_OpenCount++] = &mark;
}

void DebugOverlay_Timing_Pop() {
  // A pop with nothing open does nothing.
  if (g_OpenCount == 0) return;
  g_Open[--g_OpenCount]->end = Timing_Time();
}

const OverlayMark* DebugOverlay_Marks(int32_t* count) {
  *count = g_MarkCount;
  return g_Marks;
}

int32_t DebugOverlay_Count_Frame(int64_t frameTime) {
  // Keeps the division below defined when the clock shows no time passed.
  if (frameTime <= 0) frameTime = 1;
  const float fps = 1000000.0f / float(frameTime);
  g_Overlay.fpsReal = fps;
  // Truncated, not rounded: 16667 microseconds give 59.
  const int32_t whole = int32_t(fps);
  OverlayStats& s = g_Overlay.stats;
  if (s.frames > kFirstCountedFrame - 1) {
    if (whole < s.minFPS) s.minFPS = whole;
    if (whole > s.maxFPS) s.maxFPS = whole;
    // Each frame weighs as much as all before it together, so this follows recent frames: an
    // average of 60 and a frame at 30 give 45.
    s.avgFPS = (s.avgFPS + whole) / 2;
  }
  s.frames++;
  return whole;
}

void DebugOverlay_Draw() {
  // Makes sure a root mark exists even if nothing was timed in this frame.
  if (!g_Started) DebugOverlay_Timing_Reset();
  // The innermost open mark ends now; marks still open stay without an end.
  if (g_OpenCount > 0) g_Open[g_OpenCount - 1]->end = Timing_Time();
  g_OpenCount = 0;

  // The frame: the root mark and the last present, which falls outside it.
  const OverlayMark& root = g_Marks[0];
  // If inner marks were left open, the root was not the innermost and has no end yet; the present
  // moment is used instead.
  const int64_t frameTime = (root.end != 0 ? root.end : Timing_Time()) - root.start + g_Device.presentTime;
  // Counted whether or not anything is drawn, so the statistics do not depend on the switches or
  // the device.
  const int32_t fps = DebugOverlay_Count_Frame(frameTime);
  // Both differences are taken before the overlay draws, so its own binds and draws stay out of
  // the figures. Unsigned subtraction remains right if a counter wraps.
  const uint32_t textureChanges = g_TextureState.bindCount - g_TextureBindsAtStart;
  const uint32_t flushes = g_Batch.drawCount - g_DrawsAtStart;

  if (GR_D3D_Ready()) {
    DebugOverlay_Setup_State();
    const int32_t flags = g_CommandLine.debugOverlayFlags;
    if ((flags & kOverlayFPS) != 0) {
      if (g_RunState.debuggerPaused == 0) DrawBars();
      DebugOverlay_Printf(0.0f, 0.0f, kBlack, kWhite, "%dfps\t\t(%d)(%d)", fps, int32_t(textureChanges), int32_t(flushes));
    }
    if ((flags & kOverlayPanel) != 0) DebugOverlay_Draw_Panel();
    DebugOverlay_Restore_State();
  }
  // Stored after drawing, because the white bar has to show the frame before this one.
  g_PreviousFrameTime = frameTime;
  g_Started = false;
}

void DebugOverlay_Print_FPS_Stats() {
  DebugConsole->Output("---------------------------------------------------------------\n");
  DebugConsole->Output("minFPS, maxFPS, avgFPS\n");
  // Before the first counted frame the figures are only their starting values.
  if (g_Overlay.stats.minFPS > g_Overlay.stats.maxFPS) {
    DebugConsole->Output("none measured (frames from the 102nd on are counted)\n");
  } else {
    DebugConsole->Output("%d, %d, %d\n", g_Overlay.stats.minFPS, g_Overlay.stats.maxFPS, g_Overlay.stats.avgFPS);
  }
  DebugConsole->Output("---------------------------------------------------------------\n");
}

// --- Drawing state ----------------------------------------------------------------------

void DebugOverlay_Setup_State() {
  // The game's pending vertices must be drawn before any state below changes.
  GR_D3D_Flush_Batch();
  SavedState& s = g_Saved;
  s.cull = GR_RenderState_Get(RS_CULLMODE);
  s.zenable = GR_RenderState_Get(RS_ZENABLE);
  s.lighting = GR_RenderState_Get(RS_LIGHTING);
  s.fog = GR_RenderState_Get(RS_FOGENABLE);
  s.blend = GR_RenderState_Get(RS_ALPHABLENDENABLE);
  GR_D3D_Get_Matrix(MATRIX_VIEW, s.view);
  GR_D3D_Get_Matrix(MATRIX_PROJECTION, s.projection);
  GR_D3D_Get_Matrix(MATRIX_WORLD, s.world);
  s.viewport = g_Device.viewport;

  // Display pixels with y downward over the whole display.
  const int32_t displayW = g_Device.displayWidth, displayH = g_Device.displayHeight;
  // A display without a size counts as one pixel, to avoid dividing by zero below.
  const float fw = float(displayW > 0 ? displayW : 1);
  const float fh = float(displayH > 0 ? displayH : 1);
  GR_D3D_Set_Viewport(0, 0, displayW, displayH);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Moves the display's centre to the origin with a small offset of 1/size: at 640 by 480, x moves
  // by about -320.002 and y by about -239.998.
  view[12] = -(fw / 2.0f) - 1.0f / fw;
  view[13] = -(fh / 2.0f) + 1.0f / fh;
  // Places the overlay's small depths near the middle of the 1..32000 range.
  view[14] = 16000.0f;
  float projection[16];
  // The negative height turns y downward.
  Matrix_Ortho(projection, fw, -fh, 1.0f, 32000.0f);
  GR_D3D_Set_Matrix(MATRIX_WORLD, identity);
  GR_D3D_Set_Matrix(MATRIX_VIEW, view);
  GR_D3D_Set_Matrix(MATRIX_PROJECTION, projection);
  GR_RenderState_Set(RS_CULLMODE, 0);
  GR_RenderState_Set(RS_ZENABLE, 0);
  GR_RenderState_Set(RS_LIGHTING, 0);
  GR_RenderState_Set(RS_FOGENABLE, 0);
  GR_RenderState_Set(RS_ALPHABLENDENABLE, 1);
  GR_D3D_Set_Texture(g_Batch.baseTextureStage, g_pFontTexture);
}

void DebugOverlay_Restore_State() {
  // The overlay's last vertices still need its own matrices and states, so they are drawn before
  // anything is put back.
  GR_D3D_Flush_Batch();
  const SavedState& s = g_Saved;
  GR_D3D_Set_Texture(g_Batch.baseTextureStage, nullptr);
  // Blending goes back to what the game had: a game that switched it off
  // keeps it off in its next frame.
  GR_RenderState_Set(RS_ALPHABLENDENABLE, s.blend);
  GR_RenderState_Set(RS_CULLMODE, s.cull);
  GR_RenderState_Set(RS_ZENABLE, s.zenable);
  GR_RenderState_Set(RS_LIGHTING, s.lighting);
  GR_RenderState_Set(RS_FOGENABLE, s.fog);
  GR_D3D_Set_Matrix(MATRIX_PROJECTION, s.projection);
  GR_D3D_Set_Matrix(MATRIX_VIEW, s.view);
  GR_D3D_Set_Matrix(MATRIX_WORLD, s.world);
  // A viewport saved without a size is not restored.
  if (s.viewport.w > 0 && s.viewport.h > 0) GR_D3D_Set_Viewport(s.viewport.x, s.viewport.y, s.viewport.w, s.viewport.h);
  GR_RenderState_Apply_All();
}

// --- Text and rectangles -------------------------------------------------------------------

float DebugOverlay_Draw_Text(uint32_t colour, const char* text, int32_t maxChars, float x, float y, float xScale,
                             float yScale) {
  if (text == nullptr || maxChars <= 0) return 0.0f;
  // Stops at the terminator or after maxChars, so the text need not be terminated within that
  // length.
  const int32_t length = int32_t(strnlen(text, size_t(maxChars)));
  VertexTCP* v = nullptr;
  if (length > 0) {
    // Room is taken for every character, though tabs, spaces and characters without a glyph use
    // none; the surplus goes back at the end.
    v = static_cast<VertexTCP*>(
        GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, g_pFontTexture, int32_t(sizeof(VertexTCP)), 6 * length));
  }
  const uint32_t c = VertexColour(colour);
  const float top = float(Real_QuantityToInt32(y));
  float pen = float(Real_QuantityToInt32(x));
  int32_t drawn = 0;
  for (int32_t i = 0; i < length; ++i) {
    const uint8_t ch = uint8_t(text[i]);
    if (ch == '\t') {
      // Advances to the next multiple of 64, counted from the left edge and not from x: a pen at
      // 65 goes to 128, while one already at 64 stays.
      pen = std::floor((pen + float(kTabWidth - 1)) / float(kTabWidth)) * float(kTabWidth);
      continue;
    }
    const uint8_t* g = Glyph(ch);
    if (g == nullptr) continue;  // no glyph: no width
    const float next = pen + float(g[2]) * xScale;
    if (ch != ' ' && v != nullptr) {
      // Indexed by quads drawn, not by characters, so the unused room is all at the tail where it
      // can be given back.
      Quad(v + 6 * drawn, pen, top, next, top + float(g[3]) * yScale, kTextDepth, c, float(g[0]) / kFontPageWidth,
           float(g[1]) / kFontPageHeight, float(g[0] + g[2]) / kFontPageWidth, float(g[1] + g[3]) / kFontPageHeight);
      drawn++;
    }
    pen = next;
  }
  if (v != nullptr && drawn < length) GR_D3D_Unalloc_Vertices(6 * (length - drawn));
  // Measured from the x passed in, although the pen started at its whole-number form.
  return pen - x;
}

int32_t DebugOverlay_Text_Width(const char* text, int32_t maxChars) {
  if (text == nullptr) return 0;
  int32_t width = 0;
  // Unscaled glyph widths only; tab stops are not applied as they are when drawing.
  for (int32_t i = 0; i < maxChars && text[i] != '\0'; ++i) {
    if (const uint8_t* g = Glyph(uint8_t(text[i]))) width += g[2];
  }
  return width;
}

void DebugOverlay_Fill_Rect(uint32_t colour, float x, float y, float w, float h) {
  VertexTCP* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLESTRIP, nullptr, int32_t(sizeof(VertexTCP)), 4));
  if (v == nullptr) return;
  const uint32_t c = VertexColour(colour);
  // Strip order: bottom left, top left, bottom right, top right.
  v[0] = VertexTCP{0.0f, 0.0f, c, x, y + h, 0.0f};
  v[1] = VertexTCP{0.0f, 0.0f, c, x, y, 0.0f};
  v[2] = VertexTCP{0.0f, 0.0f, c, x + w, y + h, 0.0f};
  v[3] = VertexTCP{0.0f, 0.0f, c, x + w, y, 0.0f};
}

float DebugOverlay_Printf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...) {
  if (format == nullptr) return 0.0f;
  char text[kFormatSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const float offsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  // Four copies, each one pixel off diagonally, form the outline; they go first so that the
  // coloured text lies on top.
  for (const auto& o : offsets) DebugOverlay_Draw_Text(outline, text, kFormatSize, x + o[0], y + o[1], 1.0f, 1.0f);
  // The extra two pixels allow for the outline on both sides.
  return DebugOverlay_Draw_Text(colour, text, kFormatSize, x, y, 1.0f, 1.0f) + 2.0f;
}

void DebugOverlay_Print_At(float x, float y, uint32_t colour, const char* format, ...) {
  if (format == nullptr) return;
  char text[kFormatSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  DebugOverlay_Draw_Text(colour, text, kFormatSize, x, y, 1.0f, 1.0f);
}

void DebugOverlay_Print_Centred(float y, float width, uint32_t colour, const char* format, ...) {
  if (format == nullptr) return;
  char text[kFormatSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // In a width of 640, a text 100 wide starts at 270.5, which Draw_Text then turns into a whole
  // number.
  const float x = (width + 1.0f - float(DebugOverlay_Text_Width(text, kFormatSize))) * 0.5f;
  DebugOverlay_Draw_Text(colour, text, kFormatSize, x, y, 1.0f, 1.0f);
}

// --- The panel ---------------------------------------------------------------------------

void DebugOverlay_Draw_Panel() {
  const float w = DebugOverlay_Surface_Width();
  const int32_t flags = g_CommandLine.debugOverlayFlags;
  // Drawn first: depth testing is off, so the order of drawing decides what is on top.
  DebugOverlay_Fill_Rect(kPanelColour, 0.0f, 0.0f, w, 100.0f);
  DebugOverlay_Print_Centred(40.0f, w, kWhite, "Kivo Works Runner v%d.%d(%d)[%s]%c", kBannerMajor, kBannerMinor,
                             kBannerBuild, kBuildTag, g_CommandLine.debugMode ? '*' : ' ');
  if (g_GameFile.headerLoaded && g_GameFile.pName != nullptr) {
    DebugOverlay_Print_Centred(54.0f, w, kWhite, "Game : %s v%d.%d", g_GameFile.pName, g_GameOptions.versionMajor,
                               g_GameOptions.versionMinor);
  }
  // DebugOverlay_Tap tests fixed rectangles around this label and the two below; move them
  // together.
  DebugOverlay_Print_At(w - 80.0f, 80.0f, kWhite, "%s", "CLOSE");
  if ((flags & kOverlayMenu) != 0) {
    DebugOverlay_Print_At(10.0f, 10.0f, kWhite, "%s", (flags & kOverlayFPS) != 0 ? "FPS : ON" : "FPS : OFF");
    DebugOverlay_Print_At(10.0f, 30.0f, kWhite, "%s", (flags & kOverlayAudio) != 0 ? "AUDIO : ON" : "AUDIO : OFF");
  }
}

// --- Taps ----------------------------------------------------------------------------------

bool DebugOverlay_Gesture_Step(const OverlayTapSequence& sequence, float x, float y, float w, float h) {
  if (w <= 0.0f || h <= 0.0f || sequence.count <= 0) return false;
  // The area is a grid of ten by ten cells: x 500 of 1000 falls in column 5. A tap outside the
  // grid is ignored and keeps the progress made.
  const int32_t column = Real_QuantityToInt32(x / w * 10.0f), row = Real_QuantityToInt32(y / h * 10.0f);
  if (column < 0 || column > 9 || row < 0 || row > 9) return false;
  // The progress may come from the other, longer sequence and must not index past this one.
  if (g_TapProgress >= sequence.count) g_TapProgress = 0;
  const OverlayTapStep& step = sequence.steps[g_TapProgress];
  // The tolerance is in cells and applies to each axis. A miss starts the sequence over, and the
  // missed tap is not tried as a first step.
  if (std::abs(column - step.column) > step.tolerance || std::abs(row - step.row) > step.tolerance) {
    g_TapProgress = 0;
    return false;
  }
  if (++g_TapProgress < sequence.count) return false;
  g_TapProgress = 0;
  return true;
}

void DebugOverlay_Tap(float x, float y, float w, float h) {
  // A reference, so the changes below take effect in the shared switches.
  int32_t& flags = g_CommandLine.debugOverlayFlags;
  // While the panel is closed, taps count only towards the opening sequence.
  if ((flags & kOverlayPanel) == 0) {
    if (DebugOverlay_Gesture_Step(kOverlayOpenSequence, x, y, w, h)) flags |= kOverlayPanel;
    return;
  }
  if (w - 80.0f < x && x < w - 16.0f && 81.0f <= y && y <= 95.0f) {
    // CLOSE: the switches lock again, and a sequence begun stops counting.
    flags &= ~(kOverlayPanel | kOverlayMenu);
    // The frame rate and audio switches keep their values when the panel closes.
    g_TapProgress = 0;
    return;
  }
  if ((flags & kOverlayMenu) != 0) {
    // Each rectangle starts at its label's position in the panel, and a tap inside flips that
    // switch.
    if (10.0f < x && x <= 73.0f && 10.0f < y && y <= 25.0f) flags ^= kOverlayFPS;
    if (10.0f < x && x <= 73.0f && 30.0f < y && y <= 45.0f) flags ^= kOverlayAudio;
    return;
  }
  // With the panel open but the menu locked, taps outside CLOSE count towards unlocking it.
  if (DebugOverlay_Gesture_Step(kOverlayUnlockSequence, x, y, w, h)) flags |= kOverlayMenu;
}
