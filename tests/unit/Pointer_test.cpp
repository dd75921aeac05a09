/*
 * Checks the path of a pointer event from being queued to being handed over, along with touch slot
 * assignment and the key event queue. Queuing maps the point by the published render target size
 * and orientation flags held in g_Scallenwick, then stores it or reports a drop on the console.
 * Nothing reaches the reader until a swap, which hands over what has gathered and leaves the next
 * frame empty. Buffers, slots and g_Scallenwick are shared globals, so the fixture sets them again
 * before each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleCapture_fixture.h"
#include "Files/Base/Console.h"
#include "Files/IO/Input/Input_Keys.h"
#include "Files/IO/Input/Input_Pointer.h"
#include "Files/Host/Scallenwick_State.h"

namespace {

std::vector<std::string>& g_Console = console_capture::ConsoleTexts();

class PointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Direct3DBackground_ResetInput();
    IO_TakeKeyEvents(nullptr, nullptr);
    // With 480x800 and flag 4 the mapping is the identity, so tests that leave these alone get
    // back the coordinates they queued.
    g_Scallenwick.renderTargetWidthPublished = 480;
    g_Scallenwick.renderTargetHeightPublished = 800;
    g_Scallenwick.displayOrientationFlags = 4;
    console_capture::CaptureConsoleTexts();
  }
  void TearDown() override {
    console_capture::ReleaseConsole();
    Direct3DBackground_ResetInput();
    IO_FreeKeyEvents();
  }
  // Swaps first and reads second, as the events handed over are those queued before the swap. The
  // result is a copy, so a test can hold it across later swaps.
  static std::vector<PointerEvent> Swap() {
    Direct3DBackground_SwapInput();
    int32_t count = 0;
    const PointerEvent* events = Direct3DBackground_HandedOverEvents(&count);
    return std::vector<PointerEvent>(events, events + count);
  }
};

TEST_F(PointerTest, TransformByOrientationFlags) {
  struct Case {
    int32_t w, h, flags;
    float x, y, wantX, wantY;
  };
  // The scale k is the shorter side over 480, and a mirrored axis counts back from size - 1. For
  // 1280x720 with flag 2, k = 1.5: x = 200 * 1.5 = 300 and y = 1280 - 1 - 150 = 1129.
  const Case cases[] = {
      {480, 800, 4, 100, 200, 100, 200},  {480, 800, 8, 100, 200, 379, 599},
      {480, 800, 2, 100, 200, 200, 379},  {480, 800, 1, 100, 200, 599, 100},
      {480, 800, 0, 100, 200, 100, 200},  {480, 800, 12, 100, 200, 100, 200},  // bit 4 first
      {720, 1280, 4, 100, 200, 150, 300}, {720, 1280, 8, 100, 200, 569, 979},  // k = 1.5
      {1280, 720, 2, 100, 200, 300, 1129},
  };
  for (const Case& c : cases) {
    float x = 0, y = 0;
    Direct3DBackground_TransformPointFor(c.x, c.y, c.w, c.h, c.flags, &x, &y);
    EXPECT_FLOAT_EQ(x, c.wantX) << c.w << "x" << c.h << " flags " << c.flags;
    EXPECT_FLOAT_EQ(y, c.wantY) << c.w << "x" << c.h << " flags " << c.flags;
  }
}

TEST_F(PointerTest, QueuedEventIsTransformedTruncatedAndHandedOverOnce) {
  g_Scallenwick.displayOrientationFlags = 8;
  Direct3DBackground_QueuePointerEvent(kPointerPressed, 100, 200, 7);
  // Changing size and flags between the two events shows that the mapping happens when an event is
  // queued: the first must still read 379, 599 at the swap.
  g_Scallenwick.renderTargetWidthPublished = 720;
  g_Scallenwick.renderTargetHeightPublished = 1280;
  g_Scallenwick.displayOrientationFlags = 4;
  Direct3DBackground_QueuePointerEvent(kPointerMoved, 10.9f, 1.1f, 7);  // 16.35, 1.65
  std::vector<PointerEvent> got = Swap();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].x, 379);
  EXPECT_EQ(got[0].y, 599);
  EXPECT_EQ(got[0].kind, kPointerPressed);
  EXPECT_EQ(got[0].pointerId, 7);
  EXPECT_EQ(got[1].x, 16);
  EXPECT_EQ(got[1].y, 1);
  EXPECT_EQ(got[1].kind, kPointerMoved);
  EXPECT_TRUE(Swap().empty());  // the next frame starts empty
}

TEST_F(PointerTest, FullBufferKeepsRoomForReleases) {
  // Presses and moves stop at kPointerPressMoveLimit, 507 of the 512 places; the last five take
  // releases only.
  for (int i = 0; i < kPointerPressMoveLimit; i++) Direct3DBackground_QueuePointerEvent(kPointerPressed, 1, 1, i);
  EXPECT_TRUE(g_Console.empty());
  Direct3DBackground_QueuePointerEvent(kPointerPressed, 1, 1, 1234);
  Direct3DBackground_QueuePointerEvent(kPointerMoved, 1, 1, 55);
  ASSERT_EQ(g_Console.size(), 2u);
  EXPECT_EQ(g_Console[0], "DROPPED - pointer pressed 1234\n");
  EXPECT_EQ(g_Console[1], "DROPPED - pointer moved 55\n");
  for (int i = 0; i < 5; i++) Direct3DBackground_QueuePointerEvent(kPointerReleased, 1, 1, i);
  ASSERT_EQ(g_Console.size(), 2u);
  Direct3DBackground_QueuePointerEvent(kPointerReleased, 1, 1, 99);
  ASSERT_EQ(g_Console.size(), 3u);
  EXPECT_EQ(g_Console[2], "DROPPED - pointer released 99\n");
  std::vector<PointerEvent> got = Swap();
  ASSERT_EQ(got.size(), 512u);
  EXPECT_EQ(got[506].pointerId, 506);
  EXPECT_EQ(got[507].kind, kPointerReleased);
  EXPECT_EQ(got[511].pointerId, 4);
}

TEST_F(PointerTest, TouchSlotsKeepTheirIdAndRefillLowestFirst) {
  EXPECT_EQ(Direct3DBackground_FindTouchSlot(10), 0);
  // Finding a slot does not claim it; the caller stores the id itself.
  g_TouchSlotIds[0] = 10;
  EXPECT_EQ(Direct3DBackground_FindTouchSlot(10), 0);
  EXPECT_EQ(Direct3DBackground_FindTouchSlot(11), 1);
  g_TouchSlotIds[1] = 11;
  g_TouchSlotIds[0] = -1;  // the first finger is released
  EXPECT_EQ(Direct3DBackground_FindTouchSlot(12), 0);
  // Slot 0 is free here, yet id 11 must still get slot 1: a held id wins over a lower free slot.
  EXPECT_EQ(Direct3DBackground_FindTouchSlot(11), 1);  // a free slot is never compared
  for (int i = 0; i < kTouchSlotCount; i++) g_TouchSlotIds[i] = 20 + i;
  EXPECT_EQ(Direct3DBackground_FindTouchSlot(99), -1);  // a sixth finger
  EXPECT_EQ(Direct3DBackground_FindTouchSlot(23), 3);
  // A reset asked for from the host's side frees every slot at the next swap.
  Direct3DBackground_RequestTouchSlotReset();
  EXPECT_EQ(g_TouchSlotIds[2], 22);
  Swap();
  for (int id : g_TouchSlotIds) EXPECT_EQ(id, -1);
}

TEST_F(PointerTest, EventsFromAnotherThreadAllArriveInOrder) {
  std::atomic<bool> done{false};
  std::thread input([&] {
    for (int i = 0; i < 2000; i++) Direct3DBackground_QueuePointerEvent(kPointerMoved, 1, 1, i);
    IO_QueueKeyEvent(kKeyEventPress, kKeySourceBack);
    IO_QueueKeyEvent(kKeyEventRelease, kKeySourceBack);
    done = true;
  });
  std::vector<int32_t> ids;
  while (!done) {
    for (const PointerEvent& e : Swap()) ids.push_back(e.pointerId);
  }
  input.join();
  // Picks up events queued after the loop's last swap but before done was seen.
  for (const PointerEvent& e : Swap()) ids.push_back(e.pointerId);
  // Events beyond a frame's room are dropped, the rest arrive in order.
  for (size_t i = 1; i < ids.size(); i++) ASSERT_LT(ids[i - 1], ids[i]);
  // Each dropped event leaves one console line, so kept and dropped together make 2000 however the
  // threads interleave. The console is read only after the join.
  EXPECT_EQ(ids.size() + g_Console.size(), 2000u);

  std::vector<std::pair<int32_t, int32_t>> keys;
  // The callback captures nothing, so the vector travels through the context pointer.
  IO_TakeKeyEvents(
      [](int32_t kind, int32_t source, int32_t, void* context) {
        static_cast<std::vector<std::pair<int32_t, int32_t>>*>(context)->emplace_back(kind, source);
      },
      &keys);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], std::make_pair(kKeyEventPress, kKeySourceBack));
  EXPECT_EQ(keys[1], std::make_pair(kKeyEventRelease, kKeySourceBack));
  EXPECT_EQ(IO_KeyEventCount(), 0);
}

}  // namespace
