// The debug overlay's timing marks: a fixed array of marks per frame and a
// bounded stack of open ones.
#include <gtest/gtest.h>

#include "Files/Base/Timing.h"
#include "Files/Graphics/Graphics_DebugOverlay.h"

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

}  // namespace
