// Saved games: game_save writes the whole running state (the run globals, the
// global variables, every kept room copy with its tiles and instances, the
// virtual keys) into a buffer and then into a file in the local folder;
// game_load reads such a file into a buffer and queues it, and the next game
// step replaces the running state with it. The buffer forms do the same with
// a buffer that game code owns.
//
// A saved game is outside input: it is read whole into a staging state
// first, every count, index and text checked, and only a saved game that read
// whole replaces the running state, so a damaged or short one changes nothing.
#pragma once

#include <cstdint>

class IValueStream;

// The format version, the first s32 of every saved game.
constexpr int32_t kSaveGameVersion = 851;

// Carries out the queued load, if any (the queued-load stage of the step);
// then the buffer that game_load made is deleted.
void Run_ProcessQueuedLoad();
// Writes the game state to the named file in the local folder.
void Run_SaveGame(const char* name);
// Reads the named file (local folder first, then the installed one) and
// queues the load; a missing file is reported and nothing is queued.
void Run_LoadGame(const char* name);
// Writes the game state into a buffer at its cursor: 1, or 0 when no buffer
// has that id.
int32_t Run_SaveGameToBuffer(int32_t buffer);
// Queues a load from a buffer, read from its cursor when the step comes: 1,
// or 0 when a game_load is queued already or no buffer has that id. The
// buffer is held: deleted before then, nothing is loaded.
int32_t Run_LoadGameFromBuffer(int32_t buffer);
// Forgets a queued load (teardown; the buffers go with the buffer table).
void Run_ClearQueuedLoad();

// The pieces, in the order a saved game holds them.
void Run_SaveHeader(IValueStream* buffer);
void Run_SaveRooms(IValueStream* buffer);
// All four pieces: header, global variables, rooms, virtual keys.
void Run_SaveGameState(IValueStream* buffer);

// A saved game read whole and checked, not yet applied.
struct RunSavedGame;
// Null when the data is not a whole, sound saved game.
RunSavedGame* Run_ReadSavedGame(const uint8_t* data, uint32_t size);
// Replaces the running state with the saved game and frees it: the current
// room's and every kept room's instances are destroyed, the saved rooms take
// their slots, and the room saved as current becomes the current room (its
// start and create events are not run).
void Run_ApplySavedGame(RunSavedGame* game);
void Run_FreeSavedGame(RunSavedGame* game);
