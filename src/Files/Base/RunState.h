// The run state: whether the game runs, whether the debugger holds the frames,
// the current room (opaque here) and its speed, which the areas below the
// world read; and the game's state that the world and the frame driver share
// (the room-change code, the stored rooms, score, lives and health, the frame
// timing). They are defined beside this header; the frame driver
// (Step/Run_Main) resets them.
#pragma once

#include <cstdint>

class CRoom;

struct RunState {
  uint8_t running = 0;           // set by Run_Start, cleared when the game ends
  uint8_t debuggerPaused = 0;    // while set, frames perform no game step
  CRoom* pRoom = nullptr;        // the current room, or null
};
extern RunState g_RunState;

// The current room's speed, answered by the world: as the frame paces it
// (Run_RoomSpeed: at least 1, 60 without a room), and as game code set it
// (call only with a current room). The frame driver gives the answers as the
// library loads.
void RunState_SetRoomQueries(int32_t (*pacedSpeed)(), int32_t (*setSpeed)());
int32_t RunState_PacedRoomSpeed();
int32_t RunState_SetRoomSpeed();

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
