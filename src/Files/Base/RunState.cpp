#include "Files/Base/RunState.h"

// Both start from their members' initialisers (constant initialisation, so
// no start-up order matters); the frame driver resets them whole at start-up.
RunState g_RunState;
GameState g_Game;

namespace {
struct {
  int32_t (*pacedSpeed)();
  int32_t (*setSpeed)();
} s_roomQueries = {nullptr, nullptr};
}  // namespace

void RunState_SetRoomQueries(int32_t (*pacedSpeed)(), int32_t (*setSpeed)()) { s_roomQueries = {pacedSpeed, setSpeed}; }

int32_t RunState_PacedRoomSpeed() { return s_roomQueries.pacedSpeed(); }

int32_t RunState_SetRoomSpeed() { return s_roomQueries.setSpeed(); }
