#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture_fixture.h"
#include "Files/Base/Console.h"
#include "Files/Base/GameFile.h"
#include "Files/Base/RunState.h"
#include "Files/Base/Timing.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Room/Room_Change.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Step/Run_Main.h"
#include "Memory/MemoryManager.h"

namespace {

// A clock that only moves when the driver sleeps or a test says time passed.
int64_t g_Now = 0;
std::vector<int64_t> g_Sleeps;
int64_t FakeClock() { return g_Now; }
void FakeSleep(int64_t us) {
  g_Sleeps.push_back(us);
  g_Now += us;
}

std::vector<std::string>& g_Console = console_capture::ConsoleTexts();

class FrameDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Now = 5000000;  // any start: the driver works from its own targets
    g_Sleeps.clear();
    console_capture::CaptureConsoleTexts();
    Run_SetClock(FakeClock, FakeSleep);
    g_Game.frameTiming.sleepEnabled = 1;
    Run_InitMainLoop();
  }
  void TearDown() override {
    Run_SetClock(nullptr, nullptr);
    console_capture::ReleaseConsole();
    g_Game.frameTiming.sleepEnabled = 1;
  }
};

TEST_F(FrameDriverTest, MainLoopBannerAndTimingReset) {
  ASSERT_EQ(g_Console.size(), 3u);
  EXPECT_EQ(g_Console[0], "**********************************.\n");
  EXPECT_EQ(g_Console[1], "Entering main loop.\n");
  EXPECT_EQ(g_Console[2], "**********************************.\n");
  EXPECT_EQ(g_Game.frameTiming.frameTarget, g_Now);
  EXPECT_EQ(g_Game.frameTiming.fps, 0);
  EXPECT_EQ(g_Game.stepClock, g_Now);
}

TEST_F(FrameDriverTest, SleepIsTheRestOfTheBudgetWithoutCatchUp) {
  EXPECT_EQ(Run_PaceFrame(30), 33333);  // nothing elapsed yet
  g_Now += 10000;                       // a 10 ms step
  EXPECT_EQ(Run_PaceFrame(30), 23333);
  g_Now += 50000;                       // a step longer than the budget
  EXPECT_EQ(Run_PaceFrame(30), 0);
  g_Now += 10000;                       // the next frame keeps its own budget
  EXPECT_EQ(Run_PaceFrame(30), 23333);
  EXPECT_EQ(g_Sleeps, (std::vector<int64_t>{33333, 23333, 0, 23333}));
}

TEST_F(FrameDriverTest, SpeedBelowOneReadsAsOneAndSleepIsCapped) {
  EXPECT_EQ(Run_PaceFrame(0), 1000000);
  EXPECT_EQ(Run_PaceFrame(-5), 1000000);
  g_Now += 400000;
  EXPECT_EQ(Run_PaceFrame(1), 600000);
}

TEST_F(FrameDriverTest, FrameTargetNeverAheadOfNowWhenSleepingIsOff) {
  g_Game.frameTiming.sleepEnabled = 0;
  EXPECT_EQ(Run_PaceFrame(30), 33333);
  EXPECT_EQ(g_Game.frameTiming.frameTarget, g_Now + 33333);
  // No time passed: the target is pulled back to now and the budget is whole.
  EXPECT_EQ(Run_PaceFrame(30), 33333);
  EXPECT_TRUE(g_Sleeps.empty());
}

TEST_F(FrameDriverTest, FpsCountsTheFramesOfThePreviousWholeSecond) {
  g_Now = 0;
  Run_InitMainLoop();
  // 60 frames per second with instant steps: the targets fall at k x 16666 us.
  for (int frame = 1; frame <= 60; frame++) {
    Run_PaceFrame(60);
    EXPECT_EQ(g_Game.frameTiming.fps, 0) << frame;
  }
  Run_PaceFrame(60);  // frame 61 crosses the first second
  EXPECT_EQ(g_Game.frameTiming.fps, 60);
  // At 30 frames per second from here, the next whole second reports 30.
  for (int frame = 62; frame <= 120; frame++) Run_PaceFrame(30);
  EXPECT_EQ(g_Game.frameTiming.fps, 30);
}

// Stepped, the driver's own clock moves by exactly one frame's budget per frame,
// the debugger's switch for sleeping does not stop it, and a game's sleep in a
// step makes the next frame late, as in real time.
TEST_F(FrameDriverTest, SteppedClockMovesOneFramePerFrame) {
  Run_SetClock(nullptr, nullptr);
  Timing_SetStepped(true);
  Timing_Init();
  Run_InitMainLoop();
  const int64_t start = Run_Now();
  EXPECT_EQ(g_Game.stepClock, start);
  for (int frame = 1; frame <= 3; frame++) {
    EXPECT_EQ(Run_PaceFrame(30), 33333) << frame;
    EXPECT_EQ(Run_Now(), start + frame * 33333) << frame;
  }
  g_Game.frameTiming.sleepEnabled = 0;
  EXPECT_EQ(Run_PaceFrame(30), 33333);
  EXPECT_EQ(Run_Now(), start + 4 * 33333);
  Misc_Sleep(50000);  // the game sleeps longer than a frame
  EXPECT_EQ(Run_PaceFrame(30), 0);
  EXPECT_EQ(Run_Now(), start + 4 * 33333 + 50000);
  EXPECT_EQ(Run_PaceFrame(30), 33333);
  EXPECT_TRUE(g_Sleeps.empty());
  Timing_SetStepped(false);
  Timing_Init();
}

TEST_F(FrameDriverTest, FrameWithoutRoomPacesAtSixtyAndRunsNoStep) {
  ASSERT_EQ(g_RunState.pRoom, nullptr);
  g_Game.newRoom = kNewRoomEndGame;  // no room: nothing carries a change out
  g_RunState.running = 1;
  EXPECT_EQ(Run_Frame(), 60);
  EXPECT_EQ(g_Sleeps.back(), 16666);
  EXPECT_EQ(g_RunState.running, 1);
  g_Game.newRoom = kNewRoomNone;
  g_RunState.running = 0;
}

TEST_F(FrameDriverTest, EndGameLeavesNoCurrentRoomBehind) {
  // Two run copies that no room definition stands behind.
  CRoom* a = new CRoom();
  CRoom* b = new CRoom();
  Room_Start(3, false);  // no definition: no room, and no table grown for it
  EXPECT_EQ(g_Game.storedRoomCount, 0);
  EXPECT_EQ(g_RunState.pRoom, nullptr);
  g_Game.ppStoredRooms = static_cast<CRoom**>(MemoryManager::Alloc(4 * sizeof(CRoom*), __FILE__, __LINE__, MemoryFill::Zero));
  g_Game.storedRoomCount = 4;
  g_Game.ppStoredRooms[1] = a;
  g_Game.ppStoredRooms[3] = b;
  Room_SetCurrent(b);
  // Leaving a room that is not persistent frees its copy and forgets it.
  Room_End(false);
  EXPECT_EQ(g_Game.ppStoredRooms[3], nullptr);
  EXPECT_EQ(g_RunState.pRoom, nullptr);
  Room_SetCurrent(a);
  EndGame();
  EXPECT_EQ(g_RunState.pRoom, nullptr);
  EXPECT_EQ(g_Game.ppStoredRooms, nullptr);
  EXPECT_EQ(g_Game.storedRoomCount, 0);
}

// Every run global starts from a value a game in progress could leave, so
// each start value below is one the reset itself wrote.
TEST_F(FrameDriverTest, GlobalStartValues) {
  g_Game.stepCount = 250;
  g_Game.score = 12;
  g_Game.lives = 3;
  g_Game.health = 40;
  g_Game.showScore = 0;
  g_Game.showLives = 1;
  g_Game.showHealth = 1;
  g_Game.transitionKind = 5;
  g_Game.drawEventsEnabled = 0;
  g_GameFile.gameID = 77;
  g_RunState.running = 1;
  g_RunState.debuggerPaused = 1;
  g_Game.currentView = 3;
  g_Game.cursorSprite = 4;
  g_AppSurface.id = 9;
  g_AppSurface.width = 320;
  g_AppSurface.height = 240;
  g_AppSurface.resizeRequested = true;
  g_AppSurface.drawEnabled = false;
  char* const old = static_cast<char*>(MemoryManager::Alloc(8, __FILE__, __LINE__, MemoryFill::Zero));
  std::memcpy(old, "Lives", 6);
  MemoryManager::Free(g_Game.pLivesCaption);
  g_Game.pLivesCaption = old;
  MemoryManager::Free(g_Game.pHealthCaption);
  g_Game.pHealthCaption = nullptr;

  Run_Global_Init();
  EXPECT_EQ(g_Game.stepCount, 0);
  EXPECT_EQ(g_Game.score, 0.0);
  EXPECT_EQ(g_Game.lives, -1.0);
  EXPECT_EQ(g_Game.health, 100.0);
  EXPECT_EQ(g_Game.showScore, 1);
  EXPECT_EQ(g_Game.showLives, 0);
  EXPECT_EQ(g_Game.showHealth, 0);
  EXPECT_EQ(g_Game.transitionKind, 0);
  EXPECT_EQ(g_Game.drawEventsEnabled, 1);
  EXPECT_EQ(g_GameFile.gameID, 0u);
  EXPECT_EQ(g_RunState.running, 0);
  EXPECT_EQ(g_RunState.debuggerPaused, 0);
  EXPECT_EQ(g_Game.currentView, 0);
  EXPECT_EQ(g_Game.cursorSprite, -1);
  EXPECT_EQ(static_cast<uint32_t>(g_AppSurface.id), 0xFEEEDEADu);
  EXPECT_EQ(g_AppSurface.width, -1);
  EXPECT_EQ(g_AppSurface.height, -1);
  EXPECT_FALSE(g_AppSurface.resizeRequested);
  EXPECT_TRUE(g_AppSurface.drawEnabled);
  ASSERT_NE(g_Game.pHealthCaption, nullptr);
  EXPECT_STREQ(g_Game.pHealthCaption, "Health: ");
  EXPECT_EQ(g_Game.pScoreCaption, nullptr);
  EXPECT_EQ(g_Game.pLivesCaption, nullptr);
}

}  // namespace
