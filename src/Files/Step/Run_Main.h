// The frame driver: Run_Frame paces the game to the room speed, keeps the
// frame-rate count, ticks the audio, runs one game step between the graphics
// frame start and finish and then carries out the room change that game code
// asked for (Room/Room_Change.h). Also the start of the main loop (Run_Start),
// the game start and end (StartGame, EndGame) and the run globals (the run
// state itself is Base/RunState.h). Everything here runs on the host's render
// thread.
#pragma once

#include <cstdint>

#include "Files/Base/RunState.h"

class CRoom;

// --- The run clock ---------------------------------------------------------------
// The frame driver reads the time and sleeps through these; null restores the
// game's clock (Timing_GameTime) and wait (Misc_Sleep).
using RunClockRoutine = int64_t (*)();
using RunSleepRoutine = void (*)(int64_t microseconds);
void Run_SetClock(RunClockRoutine clock, RunSleepRoutine sleep);
int64_t Run_Now();

// --- Operations ------------------------------------------------------------------
// The run state's start values (start-up): g_Game and g_RunState whole, with
// the stored rooms and captions freed.
void Run_Global_Init();
// One frame; the room speed (at least 1), or 60 without a current room or when
// the game ended in this frame.
int32_t Run_Frame();
// Paces one frame at a speed (below 1 counts as 1): updates the frame target,
// sleeps the rest of the budget and counts the frame rate. Returns the sleep.
int64_t Run_PaceFrame(int32_t speed);
// The current room's speed, raised to 1 in the room when below it; 60 without
// a room.
int32_t Run_RoomSpeed();
// Starts the main loop (the last step of the start-up).
void Run_Start();
// Resets the frame timing and prints the main-loop banner.
void Run_InitMainLoop();
// Starts or restarts the game at the first room of the room order.
void StartGame();
// Ends the game: room end with the game end events, every stored room freed,
// extensions finalised. Leaves no current room behind.
void EndGame();
// Teardown: the three captions.
void Run_FreeCaptions();
// Sets the room-change code (run commands, fatal errors).
void Run_SetNewRoom(int32_t code);

// Calls the frame makes into the layers above it, set by those layers as they
// start (null: nothing to call): the debugger link's poll at the end of every
// frame, and the platform services' work in the input stage of the step
// (achievement queue, pause notice).
struct RunHooks {
  void (*debuggerUpdate)();
  void (*stepServices)();
};
extern RunHooks g_RunHooks;
