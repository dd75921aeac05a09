// Saved games: a load that game code asked for is queued and carried out at
// the start of the next game step.
#pragma once

#include <cstdint>

// Carries out the queued load, if any (the queued-load stage of the step).
void Run_ProcessQueuedLoad();
// Writes the game state to the named file in the local folder.
void Run_SaveGame(const char* name);
// Reads the named file and queues the load.
void Run_LoadGame(const char* name);
// Writes the game state into an existing buffer.
void Run_SaveGameToBuffer(int32_t buffer);
// Queues a load from a buffer.
void Run_LoadGameFromBuffer(int32_t buffer);
