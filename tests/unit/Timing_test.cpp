#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "Files/Base/Thread.h"
#include "Files/Base/Timing.h"
#include "port/os/OS.h"

namespace {

class TimingTest : public ::testing::Test {
 protected:
  void SetUp() override { Timing_Init(); }
};

TEST_F(TimingTest, ClockStartsNearZeroAndNeverRunsBack) {
  int64_t last = Timing_Time();
  EXPECT_GE(last, 0);
  for (int i = 0; i < 1000; ++i) {
    const int64_t now = Timing_Time();
    EXPECT_GE(now, last);
    last = now;
  }
}

TEST(TimingConversion, CountsBecomeMicrosecondsWithoutOverflow) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    int64_t count, frequency, expected;
  };
  const Case cases[] = {
      {0, 1000000, 0},
      {1500000, 1000000, 1500000},
      {3, 3, 1000000},
      {1, 3, 333333},
      {2500, 1000000000, 2},
      // count * 1000000 would overflow here; the result must not.
      {kMax, 1000000, kMax},
      {kMax, 1000000000, kMax / 1000},
      {int64_t(1) << 50, 1000, (int64_t(1) << 50) / 1000 * 1000000 + ((int64_t(1) << 50) % 1000) * 1000},
      {123, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Timing_CountToMicroseconds(c.count, c.frequency), c.expected)
        << c.count << " / " << c.frequency;
  }
}

TEST_F(TimingTest, SleepLastsAtLeastTheRequest) {
  for (const int64_t us : {int64_t(1500), int64_t(2500), int64_t(20000)}) {
    const int64_t start = Timing_Time();
    Misc_Sleep(us);
    EXPECT_GE(Timing_Time() - start, us) << us;
  }
  Timing_Sleep(0);
  Timing_Sleep(-100);
}

TEST_F(TimingTest, SleepIsCappedAtThreeSeconds) {
  const int64_t start = Timing_Time();
  Timing_Sleep(10000000);
  const int64_t slept = Timing_Time() - start;
  EXPECT_GE(slept, 3000000);
  EXPECT_LT(slept, 10000000);
}

// The stepped game clock: 0 at the runner's start, moved only by the game's
// waits.
class SteppedClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Timing_SetStepped(true);
    Timing_Init();
  }
  void TearDown() override {
    Timing_SetStepped(false);
    Timing_Init();
  }
};

TEST_F(SteppedClockTest, StartsAtZeroAndMovesOnlyByTheGamesWaits) {
  EXPECT_EQ(Timing_GameTime(), 0);
  Timing_Sleep(2000);  // real time passes, the game's clock does not move
  EXPECT_EQ(Timing_GameTime(), 0);
  const int64_t realStart = Timing_Time();
  Misc_Sleep(16666);
  Misc_Sleep(0);
  Misc_Sleep(-5);
  EXPECT_EQ(Timing_GameTime(), 16666);
  Misc_Sleep(10000000);  // capped as a real sleep is
  EXPECT_EQ(Timing_GameTime(), 16666 + 3000000);
  // Three seconds and more of the game's waits took no real second.
  EXPECT_LT(Timing_Time() - realStart, 1000000);
  // A new start-up starts the clock again at 0.
  Timing_Init();
  EXPECT_EQ(Timing_GameTime(), 0);
  // Switched to real time, the clock follows the real one.
  Timing_SetStepped(false);
  Timing_Sleep(3000);
  EXPECT_GE(Timing_GameTime(), 3000);
}

TEST_F(SteppedClockTest, DateNowStartsAt1970AndMovesWithTheSteppedClock) {
  // Every run reads the same date: the system's time takes no part.
  const int64_t wall = Timing_GameWallSeconds();
  EXPECT_EQ(wall, 0);
  Misc_Sleep(999999);
  EXPECT_EQ(Timing_GameWallSeconds(), wall);
  Misc_Sleep(1);
  EXPECT_EQ(Timing_GameWallSeconds(), wall + 1);
  for (int i = 0; i < 40; i++) Misc_Sleep(3000000);  // two minutes of the game's time
  EXPECT_EQ(Timing_GameWallSeconds(), wall + 121);
  // Real time: the system's own clock.
  Timing_SetStepped(false);
  EXPECT_LE(std::abs(Timing_GameWallSeconds() - int64_t(std::time(nullptr))), 1);
}

TEST(OSEvent, SetResetAndTimedWaits) {
  OS_Event* autoEvent = OS_CreateEvent(false, false);
  EXPECT_EQ(OS_WaitForEvent(autoEvent, 0), 0);
  OS_SetEvent(autoEvent);
  EXPECT_EQ(OS_WaitForEvent(autoEvent, 0), 1);
  EXPECT_EQ(OS_WaitForEvent(autoEvent, 0), 0);  // cleared by the wait

  Timing_Init();
  const int64_t start = Timing_Time();
  EXPECT_EQ(OS_WaitForEvent(autoEvent, 20), 0);
  EXPECT_GE(Timing_Time() - start, 20000);
  OS_CloseEvent(autoEvent);

  OS_Event* manual = OS_CreateEvent(true, true);
  EXPECT_EQ(OS_WaitForEvent(manual, kOSInfinite), 1);
  EXPECT_EQ(OS_WaitForEvent(manual, 0), 1);  // stays set
  OS_ResetEvent(manual);
  EXPECT_EQ(OS_WaitForEvent(manual, 0), 0);
  OS_CloseEvent(manual);
}

// A routine that works until its owner asks it to stop.
struct LoopWork {
  Mutex* mutex = nullptr;  // null: the record's termination mutex
  std::atomic<int> passes{0};
  std::atomic<bool> sawStop{false};
  Thread* self = nullptr;
};

int LoopRoutine(Thread* thread) {
  LoopWork* work = static_cast<LoopWork*>(thread->m_pArgument);
  work->self = thread;
  while (!Thread::StopRequested(thread, work->mutex)) {
    ++work->passes;
    Thread::Sleep(1);
  }
  work->sawStop = true;
  return 0;
}

void WaitForPasses(const LoopWork& work) {
  while (work.passes.load() == 0) Thread::Sleep(1);
}

TEST(Threads, WorkItemRunsUntilStopped) {
  Thread thread;
  Thread_InitWithTermMutex(&thread);
  ASSERT_NE(thread.m_pTermMutex, nullptr);
  LoopWork work;
  EXPECT_EQ(Thread::Start(&thread, LoopRoutine, &work, 1), 1);
  EXPECT_EQ(thread.m_Running.load(), 1);
  EXPECT_EQ(thread.m_pWorkItem, nullptr);
  WaitForPasses(work);

  Thread::Stop(&thread);
  EXPECT_EQ(thread.m_Running.load(), 0);
  EXPECT_EQ(thread.m_StopRequest.load(), 1);
  EXPECT_TRUE(work.sawStop.load());
  EXPECT_EQ(work.self, &thread);
  Thread_FreeTermMutex(&thread);
}

TEST(Threads, StopWithTheOwnersOwnMutex) {
  Mutex own("decoder");
  Thread thread;  // no termination mutex: the owner keeps one beside it
  LoopWork work;
  work.mutex = &own;
  ASSERT_EQ(Thread::Start(&thread, LoopRoutine, &work, 0), 1);
  WaitForPasses(work);
  Thread::Stop(&thread, &own);
  EXPECT_EQ(thread.m_Running.load(), 0);
  EXPECT_TRUE(work.sawStop.load());
}

// Holds until the test sets the gate, then marks that it returned.
struct GateWork {
  OS_Event* gate;
  std::atomic<bool> returned{false};
};

int GateRoutine(Thread* thread) {
  GateWork* work = static_cast<GateWork*>(thread->m_pArgument);
  OS_WaitForEvent(work->gate, kOSInfinite);
  work->returned = true;
  return 0;
}

TEST(Threads, WaitForExitReturnsOnlyOnceTheRoutineReturned) {
  GateWork work;
  work.gate = OS_CreateEvent(true, false);
  Thread thread;
  ASSERT_EQ(Thread::Start(&thread, GateRoutine, &work, 2), 1);
  Thread::Sleep(5);
  EXPECT_EQ(thread.m_Running.load(), 1);  // held at the gate
  EXPECT_FALSE(work.returned.load());
  OS_SetEvent(work.gate);
  EXPECT_EQ(Thread::WaitForExit(&thread), 0);
  EXPECT_TRUE(work.returned.load());

  // Finished: returns at once; the record may be started again.
  EXPECT_EQ(Thread::WaitForExit(&thread), 0);
  GateWork second;
  second.gate = work.gate;  // still set
  ASSERT_EQ(Thread::Start(&thread, GateRoutine, &second, 1), 1);
  EXPECT_EQ(Thread::WaitForExit(&thread), 0);
  EXPECT_TRUE(second.returned.load());
  OS_CloseEvent(work.gate);
}

struct CountWork {
  Mutex* mutex;
  int* counter;  // plain int: only the mutex keeps the sum exact
};

int CountRoutine(Thread* thread) {
  CountWork* work = static_cast<CountWork*>(thread->m_pArgument);
  for (int i = 0; i < 20000; ++i) {
    work->mutex->Lock();
    ++*work->counter;
    work->mutex->Unlock();
  }
  return 0;
}

TEST(Threads, MutexKeepsSharedCountExact) {
  Mutex mutex("count");
  int counter = 0;
  CountWork work{&mutex, &counter};
  Thread threads[4];
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Thread::Start(&threads[i], CountRoutine, &work, i % 3), 1);
  for (Thread& thread : threads) Thread::WaitForExit(&thread);
  EXPECT_EQ(counter, 80000);
}

}  // namespace
