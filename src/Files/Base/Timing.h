// The runner's clock and its precise sleep. Times are microseconds since
// Timing_Init, from the platform's monotonic counter.
//
// The game's clock (what game code reads as time: the frame pacing, delta
// time, current_time, get_timer, the date's "now") runs in real time, or
// stepped for runs faster than real time: from the main loop's start it
// stands still while a frame runs and moves only when the game waits, by the
// wait's length (the frame driver's wait for the next frame, the game's own
// sleeps), which then costs no real time. Start-up runs in real time either
// way. Measures of real work (the profiler, the overlay's bars and fps_real)
// and real time-outs keep the real clock.
#pragma once

#include <cstdint>

// Reads the counter's start value and frequency and makes the event that
// serves as a timed wait; a stepped clock follows the real one again until
// it is held. Called once at start-up.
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
// Switches the game's clock between real time (the default) and stepped.
void Timing_SetStepped(bool stepped);
bool Timing_Stepped();
// Stepped: the game's clock stops following the real one and from now on
// moves only by the game's waits (the main loop's start). Nothing otherwise.
void Timing_HoldGameClock();
// The game's clock in microseconds since Timing_Init: Timing_Time, or the
// held stepped clock.
int64_t Timing_GameTime();
// The game's "now" in seconds since 1970: the system's time, or once the
// stepped clock is held, the system's time at the hold plus the whole
// seconds the clock moved since.
int64_t Timing_GameWallSeconds();
// count ticks of a counter running at frequency ticks per second, in
// microseconds, without overflowing for any count an int64_t holds.
int64_t Timing_CountToMicroseconds(int64_t count, int64_t frequency);
