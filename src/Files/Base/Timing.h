// The runner's clock and its precise sleep. Times are microseconds since
// Timing_Init, from the platform's monotonic counter.
//
// The game's clock (what game code reads as time: the frame pacing, delta
// time, current_time, get_timer, the date's "now") runs in real time, or
// stepped for runs faster than real time: from Timing_Init (the runner's
// start) it reads 0, stands still while the runner works and moves only when
// the game waits, by the wait's length (the frame driver's wait for the next
// frame, the game's own sleeps), which then costs no real time; so every run
// of a game reads the same times. Measures of real work (the profiler, the
// overlay's bars and fps_real) and real time-outs keep the real clock.
#pragma once

#include <cstdint>

// Reads the counter's start value and frequency and makes the event that
// serves as a timed wait; a stepped clock starts again at 0, its date too.
// Called once at start-up, after Timing_SetStepped.
void Timing_Init();
// The counter's reading taken at Timing_Init.
extern int64_t g_TimingStart;
// Microseconds since Timing_Init; 0 when the platform has no counter.
int64_t Timing_Time();
// Sleeps at least us microseconds (capped at 3 seconds; nothing for us <= 0),
// the whole wait given back to the system.
void Timing_Sleep(int64_t us);
// The game's wait: Timing_Sleep in real time; stepped, the game's clock moves
// on by us (capped the same way) at once.
void Misc_Sleep(int64_t us);
// Switches the game's clock between real time (the default) and stepped,
// from the next Timing_Init on.
void Timing_SetStepped(bool stepped);
bool Timing_Stepped();
// The game's clock in microseconds since Timing_Init: Timing_Time, or the
// stepped clock.
int64_t Timing_GameTime();
// The game's "now" in seconds since 1970: the system's time, or stepped, the
// whole seconds the clock moved since Timing_Init (1 January 1970, 00:00:00
// UTC at the start).
int64_t Timing_GameWallSeconds();
// count ticks of a counter running at frequency ticks per second, in
// microseconds, without overflowing for any count an int64_t holds.
int64_t Timing_CountToMicroseconds(int64_t count, int64_t frequency);
