// The frame driver and the room changes: Run_Frame paces the game to the room
// speed, keeps the frame-rate count, ticks the audio, runs one game step between
// the graphics frame start and finish and then carries out the room change that
// game code asked for. Also the start of the main loop (Run_Start), the game
// start and end (StartGame, Run_EndRoomsAndExtensions), the two halves of a
// room change (Room_Start, Room_End) and the run globals they share. Everything
// here runs on the host's render thread.
#pragma once

#include <cstdint>

#include "Files/Base/RunState.h"

class CRoom;

// --- Room-change codes ---------------------------------------------------------
constexpr int32_t kNewRoomNone = -1;
constexpr int32_t kNewRoomEndGame = -100;
constexpr int32_t kNewRoomRestart = -200;
constexpr int32_t kNewRoomEndAtOnce = -400;

// --- Run globals -----------------------------------------------------------------
extern int32_t g_NewRoom;              // the room-change code
extern uint8_t g_DrawEventsEnabled;    // draw_enable_drawevent
extern int32_t g_CurrentRoom;          // room
// Stored rooms: one slot per room index holding the live copy of that room
// while it is kept (memory-manager block of pointers).
extern CRoom** g_ppStoredRooms;
extern int32_t g_StoredRoomCount;
extern int32_t g_StepCount;
extern double g_Score;
extern double g_Lives;
extern double g_Health;
extern int32_t g_CursorSprite;
extern int32_t g_TransitionKind;
extern int32_t g_CurrentView;
extern uint8_t g_ShowScore;
extern uint8_t g_ShowLives;
extern uint8_t g_ShowHealth;
extern uint8_t g_CaptionChanged;
extern char* g_pScoreCaption;          // memory-manager texts, or null
extern char* g_pLivesCaption;
extern char* g_pHealthCaption;
// Teardown: the three captions.
void Run_FreeCaptions();
extern uint8_t g_AnotherGameRequested; // once set, every frame ends with -400
extern int32_t g_DisplayResetCountdown;  // display_reset: at 1 the next frame resets
extern uint8_t g_WindowVisible;          // 1 at start; nothing on this platform clears it
extern uint8_t g_CursorVisible;          // window_set_cursor: 0 for the kind -1

// Frame timing, microseconds from the run clock.
struct RunFrameTiming {
  int64_t frameTarget;  // the time the previous frame's step began
  int64_t now;
  int64_t sleepTime;
  int64_t secondStart;
  int64_t elapsed;
  int32_t frameCount;
  int32_t fps;
  uint8_t sleepEnabled;  // switched by the debugger link
};
extern RunFrameTiming g_FrameTiming;
// The time of the previous game step, read by the step's delta time.
extern int64_t g_StepClock;

// --- The run clock ---------------------------------------------------------------
// The frame driver reads the time and sleeps through these; null restores the
// game's clock (Timing_GameTime) and wait (Misc_Sleep).
using RunClockRoutine = int64_t (*)();
using RunSleepRoutine = void (*)(int64_t microseconds);
void Run_SetClock(RunClockRoutine clock, RunSleepRoutine sleep);
int64_t Run_Now();

// --- Operations ------------------------------------------------------------------
// The run globals' start values (start-up).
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
void Run_EndRoomsAndExtensions();
void Room_Start(int32_t index, bool gameStart);
void Room_End(bool gameEnd);
void Room_SetCurrent(CRoom* room);
// Frees the instances waiting to be carried into the next room (teardown).
void Run_FreeCarriedInstances();
// Carried instances: the persistent instances of a room that ends leave as
// copies (the originals are marked, so they go without a destroy event) and
// enter the next room with their ids, flagged as carried over.
void Run_CarryPersistentInstances(CRoom* room);
void Run_EnterCarriedInstances(CRoom* room);
void Run_ClearCarriedInstances();
// Applies the pending object changes, depth changes and activation changes
// of the current room (after every stage of the game step, and at room end).
void Run_ApplyPendingChanges();
// Empties the object-change and depth-change lists (start-up).
void Run_ClearPendingLists();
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
