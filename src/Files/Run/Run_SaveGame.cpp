// Until saved games are built nothing is written and no load is ever queued.
#include "Files/Run/Run_SaveGame.h"

void Run_ProcessQueuedLoad() {}
void Run_SaveGame(const char*) {}
void Run_LoadGame(const char*) {}
void Run_SaveGameToBuffer(int32_t) {}
void Run_LoadGameFromBuffer(int32_t) {}
