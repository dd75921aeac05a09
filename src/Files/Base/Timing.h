// The runner's clock and its precise sleep. Times are microseconds since
// Timing_Init, from the platform's monotonic counter.
#pragma once

#include <cstdint>

// Reads the counter's start value and frequency and makes the event that
// serves as a timed wait. Called once at start-up.
void Timing_Init();
// The counter's reading taken at Timing_Init.
extern int64_t g_TimingStart;
// Microseconds since Timing_Init; 0 when the platform has no counter.
int64_t Timing_Time();
// Sleeps us microseconds (capped at 3 seconds; nothing for us <= 0): a timed
// wait for all but the last millisecond or more, then a spin on the counter.
void Timing_Sleep(int64_t us);
// The same sleep under the name the frame driver uses.
void Misc_Sleep(int64_t us);
// count ticks of a counter running at frequency ticks per second, in
// microseconds, without overflowing for any count an int64_t holds.
int64_t Timing_CountToMicroseconds(int64_t count, int64_t frequency);
