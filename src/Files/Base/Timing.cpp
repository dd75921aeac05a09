#include "Files/Base/Timing.h"

#include "port/os/OS.h"

int64_t g_TimingStart = 0;

namespace {

// Never set: waiting on it is a timed wait that gives the processor back.
OS_Event* g_pTimingEvent = nullptr;

constexpr int64_t kSleepCap = 3000000;

}  // namespace

void Timing_Init() {
  int64_t count = 0;
  g_TimingStart = OS_QueryPerformanceCounter(&count) ? count : 0;
  if (g_pTimingEvent == nullptr) g_pTimingEvent = OS_CreateEvent(false, false);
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
  const int64_t start = Timing_Time();
  if (us >= 2000) {
    const uint32_t ms = uint32_t((us - 1000) / 1000);
    if (g_pTimingEvent != nullptr) {
      OS_WaitForEvent(g_pTimingEvent, ms);
    } else {
      OS_SleepMilliseconds(ms);
    }
  }
  // The last part is spent on the counter for sub-millisecond accuracy; a clock
  // that reads earlier than the start ends the spin too.
  for (;;) {
    const int64_t now = Timing_Time();
    if (now >= start + us || now < start) break;
  }
}

void Misc_Sleep(int64_t us) { Timing_Sleep(us); }
