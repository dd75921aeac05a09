// The run state that the areas below the world read: whether the game runs,
// whether the debugger holds the frames, the current room (opaque here) and
// its speed. The world (Run_Main) owns and writes them.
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
// (Run_RoomSpeed: at least 1, 60 without a room), and as game code set it.
struct RunRoomQueries {
  int32_t (*pacedSpeed)();
  int32_t (*setSpeed)();  // call only with a current room
};
extern const RunRoomQueries g_RunRoomQueries;
