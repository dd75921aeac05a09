#include "Files/Base/Timing.h"

#include <atomic>
#include <ctime>

#include "port/os/OS.h"

int64_t g_TimingStart = 0;

namespace {

constexpr int64_t kSleepCap = 3000000;

std::atomic<bool> g_Stepped{false};
std::atomic<bool> g_Held{false};
std::atomic<int64_t> g_SteppedNow{0};  // microseconds since Timing_Init

bool Timing_Holding() { return g_Stepped.load() && g_Held.load(); }

}  // namespace

void Timing_Init() {
  int64_t count = 0;
  g_TimingStart = OS_QueryPerformanceCounter(&count) ? count : 0;
  // A stepped clock is held from here: the runner's start-up costs the game
  // no time, so the game reads the same clock in every run.
  g_SteppedNow.store(0);
  g_Held.store(g_Stepped.load());
}

int64_t Timing_CountToMicroseconds(int64_t count, int64_t frequency) {
  if (frequency <= 0) return 0;
  // Whole seconds and the remainder apart, so that count * 1000000 never has
  // to fit in 64 bits.
  return (count / frequency) * 1000000 + (count % frequency) * 1000000 / frequency;
}

int64_t Timing_Time() {
  int64_t frequency = 0;
  int64_t now = 0;
  if (!OS_QueryPerformanceFrequency(&frequency) || !OS_QueryPerformanceCounter(&now)) return 0;
  return Timing_CountToMicroseconds(now - g_TimingStart, frequency);
}

void Timing_Sleep(int64_t us) {
  if (us <= 0) return;
  if (us > kSleepCap) us = kSleepCap;
  // The thread sleeps the whole wait and spends none of it on the processor;
  // the system wakes it a little late, never early, and the frame driver
  // takes the lateness out of the next frame's wait. A clock that reads
  // earlier than the start ends the wait too.
  const int64_t start = Timing_Time();
  for (;;) {
    const int64_t now = Timing_Time();
    if (now >= start + us || now < start) break;
    OS_SleepMicroseconds(start + us - now);
  }
}

void Misc_Sleep(int64_t us) {
  if (!Timing_Holding()) {
    Timing_Sleep(us);
  } else if (us > 0) {
    g_SteppedNow.fetch_add(us < kSleepCap ? us : kSleepCap);
  }
}

void Timing_SetStepped(bool stepped) { g_Stepped.store(stepped); }

bool Timing_Stepped() { return g_Stepped.load(); }

int64_t Timing_GameTime() { return Timing_Holding() ? g_SteppedNow.load() : Timing_Time(); }

int64_t Timing_GameWallSeconds() {
  if (!Timing_Holding()) return int64_t(std::time(nullptr));
  // The stepped date starts at 0 as the rest of the clock does, so that no
  // run reads the system's time.
  return g_SteppedNow.load() / 1000000;
}
