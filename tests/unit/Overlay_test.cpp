// The debug overlay: its timing marks (a fixed array per frame and a bounded
// stack of open ones), the frame-rate statistics, the text of its bitmap font
// and the hidden tap sequences of its panel.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Base/Timing.h"
#include "Files/Graphics/Graphics_DebugOverlay.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Startup/Runner_Main.h"
#include "ConsoleCapture_fixture.h"

namespace {

TEST(OverlayMarks, AFrameKeepsAtMost1024MarksAnd58Open) {
  Timing_Init();
  DebugOverlay_Init();
  DebugOverlay_Timing_Reset();  // the root mark "Total"
  int32_t count = 0;
  for (int k = 0; k < 1024; ++k) {
    DebugOverlay_Timing_Push(0xFF00FF00u, "mark");
    DebugOverlay_Timing_Pop();
  }
  const OverlayMark* marks = DebugOverlay_Marks(&count);
  EXPECT_EQ(count, 1024);  // 1025 pushes with the root
  EXPECT_STREQ(marks[0].name, "Total");
  // The ignored 1025th push's pop closed the stack's top: the root.
  EXPECT_NE(marks[0].end, 0);
  EXPECT_NE(marks[1023].end, 0);

  DebugOverlay_Timing_Reset();
  for (int k = 0; k < 100; ++k) DebugOverlay_Timing_Push(0xFF0000FFu, "deep");
  DebugOverlay_Marks(&count);
  EXPECT_EQ(count, 58);  // deeper pushes are ignored
  // Pops past the stack do nothing; the root closes last.
  for (int k = 0; k < 100; ++k) DebugOverlay_Timing_Pop();
  marks = DebugOverlay_Marks(&count);
  EXPECT_NE(marks[0].end, 0);
}

TEST(OverlayStatistics, CountFromThe102ndFrameAndTruncateTheRate) {
  const OverlayStats saved = g_Overlay.stats;
  g_Overlay.stats = {0x7FFFFFFF, INT32_MIN, 30, 0};
  // 1/60 second rounded up to whole microseconds: 59.99 frames per second.
  for (int k = 0; k < 101; ++k) EXPECT_EQ(DebugOverlay_Count_Frame(16667), 59);
  EXPECT_EQ(g_Overlay.stats.minFPS, 0x7FFFFFFF);
  EXPECT_EQ(g_Overlay.stats.maxFPS, INT32_MIN);
  EXPECT_EQ(g_Overlay.stats.avgFPS, 30);
  EXPECT_EQ(g_Overlay.stats.frames, 101);
  DebugOverlay_Count_Frame(16667);  // the 102nd
  EXPECT_EQ(g_Overlay.stats.minFPS, 59);
  EXPECT_EQ(g_Overlay.stats.maxFPS, 59);
  EXPECT_EQ(g_Overlay.stats.avgFPS, (30 + 59) / 2);
  DebugOverlay_Count_Frame(10000);  // 100 fps
  EXPECT_EQ(g_Overlay.stats.minFPS, 59);
  EXPECT_EQ(g_Overlay.stats.maxFPS, 100);
  EXPECT_EQ(g_Overlay.stats.avgFPS, (44 + 100) / 2);
  EXPECT_FLOAT_EQ(g_Overlay.fpsReal, 100.0f);
  g_Overlay.stats = saved;
}

TEST(OverlayStatistics, TheSummaryGivesFiguresOnlyOnceAFrameWasCounted) {
  const OverlayStats saved = g_Overlay.stats;
  const std::string dashes(63, '-');
  const std::pair<OverlayStats, const char*> cases[] = {
      {{0x7FFFFFFF, INT32_MIN, 30, 101}, "none measured (frames from the 102nd on are counted)\n"},
      {{59, 100, 72, 103}, "59, 100, 72\n"},
  };
  for (const auto& [stats, figures] : cases) {
    console_capture::CaptureConsole();
    g_Overlay.stats = stats;
    DebugOverlay_Print_FPS_Stats();
    EXPECT_EQ(console_capture::ConsoleText(), dashes + "\nminFPS, maxFPS, avgFPS\n" + figures + dashes + "\n");
    console_capture::ReleaseConsole();
  }
  g_Overlay.stats = saved;
}

// The width the glyph table gives a character.
int32_t GlyphWidth(char c) { return EmbeddedImages_FontGlyphs()[4 * (uint8_t(c) - kEmbeddedFontFirst) + 2]; }

TEST(OverlayText, WidthIsTheSumOfTheGlyphWidthsUpToTheLimit) {
  struct Case {
    const char* text;
    int32_t limit;
    int32_t width;
  };
  const Case cases[] = {
      {"", 10, 0},
      {"M", 10, GlyphWidth('M')},
      {"Ab c", 10, GlyphWidth('A') + GlyphWidth('b') + GlyphWidth(' ') + GlyphWidth('c')},
      {"MMMMM", 3, 3 * GlyphWidth('M')},
      // A tab, a control character and characters past the table have no width.
      {"A\tB\x01\xC8", 10, GlyphWidth('A') + GlyphWidth('B')},
      {nullptr, 10, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DebugOverlay_Text_Width(c.text, c.limit), c.width) << (c.text ? c.text : "null");
}

// The vertices a text left in the pending batch (the overlay font is not
// made without a device, so text draws with no texture).
std::vector<VertexTCP> PendingText() {
  const int32_t count = g_Batch.count;
  auto* end = static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, nullptr, int32_t(sizeof(VertexTCP)), 0));
  if (g_Batch.count != count || end == nullptr) return {};  // not merged: nothing to read
  return std::vector<VertexTCP>(end - count, end);
}

TEST(OverlayText, TabsAlignTo64PixelColumnsAndSpacesDrawNothing) {
  const float a = float(GlyphWidth('A'));
  GR_D3D_Reset_Batch();
  // The pen starts at the whole part of x; the advance counts from x itself.
  EXPECT_FLOAT_EQ(DebugOverlay_Draw_Text(0xFFFFFFFFu, "A\tB C", 100, 10.5f, 20.75f, 1.0f, 1.0f),
                  64.0f + float(GlyphWidth('B') + GlyphWidth(' ') + GlyphWidth('C')) - 10.5f);
  std::vector<VertexTCP> v = PendingText();
  ASSERT_EQ(v.size(), 18u);  // A, B and C; the space and the tab gave theirs back
  const uint8_t* gA = EmbeddedImages_FontGlyphs() + 4 * ('A' - kEmbeddedFontFirst);
  // A's quad: top-left, top-right, bottom-right, bottom-right, bottom-left, top-left.
  EXPECT_FLOAT_EQ(v[0].x, 10.0f);
  EXPECT_FLOAT_EQ(v[0].y, 20.0f);
  EXPECT_FLOAT_EQ(v[2].x, 10.0f + a);
  EXPECT_FLOAT_EQ(v[2].y, 20.0f + gA[3]);
  EXPECT_FLOAT_EQ(v[0].u, gA[0] / 256.0f);
  EXPECT_FLOAT_EQ(v[2].v, (gA[1] + gA[3]) / 128.0f);
  EXPECT_FLOAT_EQ(v[0].z, 0.7f);
  EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(v[6].x, 64.0f);  // B after the tab
  EXPECT_FLOAT_EQ(v[12].x, 64.0f + GlyphWidth('B') + GlyphWidth(' '));

  // A tab on a column boundary stays there; scales stretch the advance.
  struct Case {
    const char* text;
    float x, xScale, advance;
  };
  const Case cases[] = {
      {"\t", 64.0f, 1.0f, 0.0f},
      {"\t", 65.0f, 1.0f, 63.0f},
      {"A\t\t(", 0.0f, 1.0f, 64.0f + GlyphWidth('(')},
      {"AA", 0.0f, 2.0f, 4.0f * a},
  };
  for (const Case& c : cases) {
    GR_D3D_Reset_Batch();
    EXPECT_FLOAT_EQ(DebugOverlay_Draw_Text(0xFFFFFFFFu, c.text, 100, c.x, 0.0f, c.xScale, 1.0f), c.advance) << c.text;
  }
  GR_D3D_Reset_Batch();
}

TEST(OverlayText, PrintfDrawsAnOutlineUnderTheTextAndGivesTheAdvancePlusTwo) {
  GR_D3D_Reset_Batch();
  const float advance = DebugOverlay_Printf(100.0f, 50.0f, 0xFF000000u, 0xFF0000FFu, "%d", 7);
  EXPECT_FLOAT_EQ(advance, float(GlyphWidth('7')) + 2.0f);
  std::vector<VertexTCP> v = PendingText();
  ASSERT_EQ(v.size(), 30u);
  const float corners[5][2] = {{99, 49}, {101, 49}, {99, 51}, {101, 51}, {100, 50}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_FLOAT_EQ(v[6 * k].x, corners[k][0]) << k;
    EXPECT_FLOAT_EQ(v[6 * k].y, corners[k][1]) << k;
    // Outline black; the text blue (0xAARRGGBB) reaches the batcher as red in the low byte.
    EXPECT_EQ(v[6 * k].colour, k < 4 ? 0xFF000000u : 0xFFFF0000u) << k;
  }
  GR_D3D_Reset_Batch();
}

// The centre of a cell of the 10 x 10 tap grid over an 800 x 480 game area.
void TapCell(int column, int row) { DebugOverlay_Tap(column * 80.0f + 40.0f, row * 48.0f + 24.0f, 800.0f, 480.0f); }
void TapSequence(const OverlayTapSequence& s, int steps) {
  for (int k = 0; k < steps; ++k) TapCell(s.steps[k].column, s.steps[k].row);
}

TEST(OverlayTaps, HiddenSequencesStepThroughTheirCellsAndStartAgainOnAMiss) {
  const int32_t saved = g_CommandLine.debugOverlayFlags;
  g_CommandLine.debugOverlayFlags = 0;
  const OverlayTapSequence& open = kOverlayOpenSequence;
  ASSERT_EQ(open.count, 7);
  ASSERT_EQ(kOverlayUnlockSequence.count, 8);
  struct Case {
    const char* what;
    int prefix;  // steps of the sequence tapped first
    float x, y;  // then one more tap
    bool completes;
  };
  const Case cases[] = {
      {"the last step", 6, open.steps[6].column * 80.0f + 40.0f, open.steps[6].row * 48.0f + 24.0f, true},
      {"a neighbour cell within the tolerance", 6, (open.steps[6].column + 1) * 80.0f + 40.0f,
       open.steps[6].row * 48.0f + 24.0f, true},
      {"two cells off", 6, (open.steps[6].column + 2) * 80.0f + 40.0f, open.steps[6].row * 48.0f + 24.0f, false},
  };
  for (const Case& c : cases) {
    TapCell(5, 5);  // a miss: no progress left from before
    TapSequence(open, c.prefix);
    EXPECT_EQ(DebugOverlay_Gesture_Step(open, c.x, c.y, 800.0f, 480.0f), c.completes) << c.what;
  }
  // A tap outside the grid is no step: the sequence goes on after it.
  TapCell(5, 5);
  TapSequence(open, 3);
  EXPECT_FALSE(DebugOverlay_Gesture_Step(open, 900.0f, 10.0f, 800.0f, 480.0f));
  for (int k = 3; k < 6; ++k)
    EXPECT_FALSE(DebugOverlay_Gesture_Step(open, open.steps[k].column * 80.0f + 40.0f, open.steps[k].row * 48.0f + 24.0f,
                                           800.0f, 480.0f));
  EXPECT_TRUE(DebugOverlay_Gesture_Step(open, open.steps[6].column * 80.0f + 40.0f, open.steps[6].row * 48.0f + 24.0f,
                                        800.0f, 480.0f));
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, 0);
  g_CommandLine.debugOverlayFlags = saved;
}

TEST(OverlayTaps, CloseLocksTheSwitchesUntilTheSecondSequenceAgain) {
  const int32_t saved = g_CommandLine.debugOverlayFlags;
  g_CommandLine.debugOverlayFlags = 0;
  TapCell(5, 5);
  const auto fpsSwitch = [] { DebugOverlay_Tap(20.0f, 15.0f, 800.0f, 480.0f); };
  const auto audioSwitch = [] { DebugOverlay_Tap(20.0f, 40.0f, 800.0f, 480.0f); };
  const auto close = [] { DebugOverlay_Tap(750.0f, 88.0f, 800.0f, 480.0f); };

  TapSequence(kOverlayOpenSequence, 6);
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, 0);
  TapSequence(kOverlayOpenSequence, 7);
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, 0) << "a wrong step starts the sequence again";
  TapSequence(kOverlayOpenSequence, 7);
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, kOverlayPanel);
  fpsSwitch();
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, kOverlayPanel) << "locked switches do not respond";
  TapSequence(kOverlayUnlockSequence, 8);
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, kOverlayPanel | kOverlayMenu);
  fpsSwitch();
  audioSwitch();
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, kOverlayPanel | kOverlayMenu | kOverlayFPS | kOverlayAudio);
  fpsSwitch();
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, kOverlayPanel | kOverlayMenu | kOverlayAudio);

  close();
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, kOverlayAudio);
  TapSequence(kOverlayOpenSequence, 7);
  fpsSwitch();
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, kOverlayPanel | kOverlayAudio) << "the panel opens locked";
  // CLOSE in the middle of the second sequence: the first starts afresh.
  TapSequence(kOverlayUnlockSequence, 3);
  close();
  TapSequence(kOverlayOpenSequence, 7);
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, kOverlayPanel | kOverlayAudio);
  TapSequence(kOverlayUnlockSequence, 8);
  fpsSwitch();
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, kOverlayPanel | kOverlayMenu | kOverlayFPS | kOverlayAudio);
  g_CommandLine.debugOverlayFlags = saved;
}

}  // namespace
