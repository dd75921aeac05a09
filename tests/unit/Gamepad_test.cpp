/*
 * Checks the gamepad pool, the value queries on a pad and the queue of host reports. Several tests
 * write straight into a pad's value arrays and ask the queries at once, with no step between. The
 * last two go the whole way: Gamepad_QueueEvent stores a report, Gamepad_Update keeps the current
 * values as the previous ones and then applies it, and the queries compare the two sets. The pool
 * is global, so the fixture builds it before each test and ends it after.
 */
#include <gtest/gtest.h>

#include "Files/IO/Input/Gamepad_Class.h"
#include "Files/IO/Input/Gamepad_Feed.h"

namespace {

class GamepadTest : public ::testing::Test {
 protected:
  void SetUp() override { Gamepad_Init(); }
  // SetCountKeepsPadsAndAddsEmptySlots ends the pool itself, so Gamepad_End has to accept a second
  // call on an empty pool.
  void TearDown() override {
    Gamepad_End();
    Gamepad_FreeEvents();
  }
};

TEST_F(GamepadTest, PoolOfFourDisconnectedPadsReadsZero) {
  ASSERT_EQ(g_Gamepads.count, 4);
  for (int i = 0; i < 4; i++) {
    CGamepad* pad = Gamepad_Get(i);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->GetButtonCount(), 0);
    EXPECT_EQ(pad->GetAxisCount(), 0);
    for (int b = 0; b < 16; b++) {
      EXPECT_EQ(pad->GetButtonValue(b), 0.0f);
      EXPECT_FALSE(pad->ButtonDown(b));
      EXPECT_FALSE(pad->ButtonPressed(b));
      EXPECT_FALSE(pad->ButtonReleased(b));
    }
    for (int a = 0; a < 4; a++) EXPECT_EQ(pad->GetAxisValue(a), 0.0f);
  }
  // Valid slots run from 0 to count - 1, here 0 to 3; a number on either side gives null.
  EXPECT_EQ(Gamepad_Get(4), nullptr);
  EXPECT_EQ(Gamepad_Get(-1), nullptr);
}

// The game's constants reach the pads as the host feeds them: gp_face1..gp_padr
// as buttons 0..15, gp_axislh..gp_axisrv as axes 0..3; selectors pass as given.
TEST_F(GamepadTest, PadConstantsMapToTheFedButtonsAndAxes) {
  // Subtracting the first constant of each range gives the number: 32784 - 32769 = 15 and 32788 -
  // 32785 = 3. 32768 and 32789 lie just outside the ranges and come back unchanged.
  const int32_t cases[][2] = {
      {32769, 0},  {32770, 1},  {32784, 15},  {32785, 0},  {32788, 3},
      {32768, 32768}, {32789, 32789}, {0, 0}, {15, 15}, {0x1002, 0x1002}, {-1, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(Gamepad_MapButton(c[0]), c[1]) << c[0];
}

TEST_F(GamepadTest, ThresholdZeroMakesEveryValidButtonDownButNeverPressed) {
  CGamepad* pad = Gamepad_Get(0);
  // An idle button's 0.0 meets a threshold of 0, so it counts as down. Its previous 0.0 meets it
  // too, so there is no edge to report.
  pad->m_buttonThreshold = 0.0f;
  for (int b = 0; b < 16; b++) {
    EXPECT_TRUE(pad->ButtonDown(b));
    EXPECT_FALSE(pad->ButtonPressed(b));
    EXPECT_FALSE(pad->ButtonReleased(b));
  }
  // Numbers outside 0 to 15 must be refused as such, since a value of 0 would also meet this
  // threshold.
  EXPECT_FALSE(pad->ButtonDown(16));
  EXPECT_FALSE(pad->ButtonDown(-1));
}

TEST_F(GamepadTest, AxisDeadZoneAndInversion) {
  CGamepad* pad = Gamepad_Get(1);
  // What lies beyond the zone is stretched back to the full range: 0.6 gives (0.6 - 0.2) / (1 -
  // 0.2) = 0.5, while 0.1 falls inside it. Selector bit 0x8000 flips the sign.
  pad->m_axisDeadZone = 0.2f;
  struct Case {
    float value;
    int32_t selector;
    float want;
  };
  const Case cases[] = {
      {0.6f, 0, 0.5f}, {-0.6f, 0, -0.5f}, {0.1f, 0, 0.0f},
      {0.6f, 0x8000, -0.5f}, {-0.6f, 0x8000, 0.5f}, {0.6f, 4, 0.0f}, {0.6f, -1, 0.0f},
  };
  for (const Case& c : cases) {
    pad->m_pAxes[0] = c.value;
    EXPECT_NEAR(pad->GetAxisValue(c.selector), c.want, 1e-6f) << c.value << " " << c.selector;
  }
  pad->m_axisDeadZone = 0.0f;
  pad->m_pAxes[2] = -0.3f;
  EXPECT_FLOAT_EQ(pad->GetAxisValue(2), -0.3f);
  pad->m_pButtons[3] = 0.75f;
  EXPECT_FLOAT_EQ(pad->GetAxisValue(0x1000 | 3), 0.75f);  // a button through the axis query
}

TEST_F(GamepadTest, AxisReadAsButtonInBothDirections) {
  CGamepad* pad = Gamepad_Get(2);
  pad->m_axisDeadZone = 0.1f;
  pad->m_pAxes[1] = -0.7f;
  // Bit 0x1000 reads an axis and 0x2000 takes its negative side, so -0.7 becomes 0.7. The dead
  // zone does not stretch the value here; that would give about 0.67.
  EXPECT_FLOAT_EQ(pad->GetButtonValue(0x1000 | 0x2000 | 1), 0.7f);
  EXPECT_FLOAT_EQ(pad->GetButtonValue(0x1000 | 1), 0.0f);
  EXPECT_FLOAT_EQ(pad->GetButtonValue(0x1000 | 0x4000 | 0x2000 | 1), 0.7f);
  // Down and pressed compare the current axis with the previous one.
  EXPECT_TRUE(pad->ButtonDown(0x1000 | 0x2000 | 1));
  EXPECT_TRUE(pad->ButtonPressed(0x1000 | 0x2000 | 1));
  // The previous value now counts as down as well, so the edge is gone although the axis has not
  // moved.
  pad->m_pPreviousAxes[1] = -0.9f;
  EXPECT_FALSE(pad->ButtonPressed(0x1000 | 0x2000 | 1));
  pad->m_pAxes[1] = 0.0f;
  EXPECT_TRUE(pad->ButtonReleased(0x1000 | 0x2000 | 1));
  EXPECT_FLOAT_EQ(pad->GetButtonValue(0x1000 | 9), 0.0f);  // no such axis
}

TEST_F(GamepadTest, ButtonEdgesAndVibrationClamp) {
  CGamepad* pad = Gamepad_Get(3);
  pad->m_pButtons[5] = 0.5f;
  EXPECT_TRUE(pad->ButtonDown(5));
  EXPECT_TRUE(pad->ButtonPressed(5));
  pad->m_pPreviousButtons[5] = 0.5f;
  // 0.5 counts as down and 0.4 does not, so the default threshold lies above 0.4 and at most at
  // 0.5.
  pad->m_pButtons[5] = 0.4f;
  EXPECT_TRUE(pad->ButtonReleased(5));
  EXPECT_FALSE(pad->ButtonDown(5));
  pad->SetVibration(1.5f, -0.2f);
  EXPECT_EQ(pad->m_vibrationLeft, 1.0f);
  EXPECT_EQ(pad->m_vibrationRight, 0.0f);
}

TEST_F(GamepadTest, SetCountKeepsPadsAndAddsEmptySlots) {
  CGamepad* first = Gamepad_Get(0);
  Gamepad_SetCount(6);
  EXPECT_EQ(g_Gamepads.count, 6);
  EXPECT_EQ(Gamepad_Get(0), first);
  // Slots gained by growing hold no pad, unlike the four that Gamepad_Init fills.
  EXPECT_EQ(Gamepad_Get(5), nullptr);
  Gamepad_SetCount(2);
  EXPECT_EQ(g_Gamepads.count, 2);
  EXPECT_EQ(Gamepad_Get(0), first);
  Gamepad_End();
  EXPECT_EQ(g_Gamepads.count, 0);
  EXPECT_EQ(g_Gamepads.ppItems, nullptr);
}

// The host's reports wait for the step: values move to the previous ones
// first, so a report read in its step shows as pressed once, then held.
TEST_F(GamepadTest, HostReportsApplyAtTheStepAfterThePreviousValuesAreKept) {
  Gamepad_QueueEvent(1, kGamepadConnect, 0, 0.0f, "Pad One");
  Gamepad_QueueEvent(1, kGamepadButton, 3, 1.0f, nullptr);
  CGamepad* pad = Gamepad_Get(1);
  EXPECT_FALSE(pad->m_connected);  // nothing before the step
  Gamepad_Update();
  EXPECT_TRUE(pad->m_connected);
  EXPECT_STREQ(pad->m_description, "Pad One");
  EXPECT_TRUE(pad->ButtonPressed(3));
  // With no new report the 1.0 stays current and is also kept as the previous value, which ends
  // the press.
  Gamepad_Update();
  EXPECT_TRUE(pad->ButtonDown(3));
  EXPECT_FALSE(pad->ButtonPressed(3));
  // The disconnect clears the button after its 1.0 was kept as the previous value, so the same
  // step shows a release.
  Gamepad_QueueEvent(1, kGamepadDisconnect, 0, 0.0f, nullptr);
  Gamepad_Update();
  EXPECT_FALSE(pad->m_connected);
  EXPECT_STREQ(pad->m_description, "");
  EXPECT_TRUE(pad->ButtonReleased(3));
}

TEST_F(GamepadTest, HostReportsOutsideThePadsAreDroppedAndValuesClamped) {
  Gamepad_QueueEvent(0, kGamepadButton, 16, 1.0f, nullptr);   // no button 16
  Gamepad_QueueEvent(0, kGamepadAxis, -1, 1.0f, nullptr);     // no axis -1
  Gamepad_QueueEvent(4, kGamepadConnect, 0, 0.0f, nullptr);   // no pad 4
  Gamepad_QueueEvent(0, 9, 0, 1.0f, nullptr);                 // no such report
  Gamepad_QueueEvent(0, kGamepadButton, 0, 7.0f, nullptr);
  Gamepad_QueueEvent(0, kGamepadAxis, 3, -3.0f, nullptr);
  Gamepad_Update();
  const CGamepad* pad = Gamepad_Get(0);
  EXPECT_EQ(pad->m_pButtons[0], 1.0f);
  EXPECT_EQ(pad->m_pAxes[3], -1.0f);
  // The refused reports must not have landed on a neighbouring button or axis either.
  for (int b = 1; b < 16; b++) EXPECT_EQ(pad->m_pButtons[b], 0.0f);
  for (int a = 0; a < 3; a++) EXPECT_EQ(pad->m_pAxes[a], 0.0f);
}

}  // namespace
