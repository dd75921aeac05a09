#include "Files/Base/RunState.h"

// Both start from their members' initialisers (constant initialisation, so
// no start-up order matters); the frame driver resets them whole at start-up.
RunState g_RunState;
GameState g_Game;
