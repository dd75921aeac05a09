// The frame driver and the room changes: Run_Frame paces the game to the room
// speed, keeps the frame-rate count, ticks the audio, runs one game step between
// the graphics frame start and finish and then carries out the room change that
// game code asked for. Also the start of the main loop (Run_Start), the game
// start and end (StartGame, EndGame), the two halves of a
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

// --- The game's run state ----------------------------------------------------------
// Frame timing, microseconds from the run clock.
struct RunFrameTiming {
  int64_t frameTarget = 0;  // the time the previous frame's step began
  int64_t now = 0;
  int64_t sleepTime = 0;
  int64_t secondStart = 0;
  int64_t elapsed = 0;
  int32_t frameCount = 0;
  int32_t fps = 0;
  uint8_t sleepEnabled = 1;  // switched by the debugger link
};

// What the frame driver, the rooms and the game step share while the game
// runs (the part the areas below the world read is g_RunState). Run_Global_Init
// resets it whole at the start-up; StartGame resets the game's counters again
// when the game restarts.
struct GameState {
  int32_t newRoom = kNewRoomNone;      // the room-change code
  uint8_t drawEventsEnabled = 1;       // draw_enable_drawevent
  int32_t currentRoom = 0;             // room
  // Stored rooms: one slot per room index holding the live copy of that room
  // while it is kept (memory-manager block of pointers).
  CRoom** ppStoredRooms = nullptr;
  int32_t storedRoomCount = 0;
  int32_t stepCount = 0;
  double score = 0.0;
  double lives = -1.0;
  double health = 100.0;
  int32_t cursorSprite = -1;
  int32_t transitionKind = 0;
  int32_t currentView = 0;
  uint8_t showScore = 1;
  uint8_t showLives = 0;
  uint8_t showHealth = 0;
  uint8_t captionChanged = 0;
  char* pScoreCaption = nullptr;       // memory-manager texts, or null
  char* pLivesCaption = nullptr;
  char* pHealthCaption = nullptr;
  uint8_t anotherGameRequested = 0;    // once set, every frame ends with -400
  int32_t displayResetCountdown = 0;   // display_reset: at 1 the next frame resets
  uint8_t windowVisible = 1;           // 1 at start; nothing on this platform clears it
  RunFrameTiming frameTiming;
  // The time of the previous game step, read by the step's delta time.
  int64_t stepClock = 0;
  // delta_time: microseconds between the last two steps.
  int64_t deltaTime = 0;
};
extern GameState g_Game;
// Teardown: the three captions.
void Run_FreeCaptions();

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
