// Sounds: the older sound system's list and the sound chunk loaders of both
// systems (SOND, AUDO, AGRP).
// Chunk loaders take the chunk body, its length and the file base; offsets in
// the body count from the base (see Files/Base/GameFile.h for bounded
// reading). The audio system's own loaders, Audio_Load and Audio_WAVs, are
// declared in Files/Sound/Audio_Main.h.
#pragma once

#include <cstdint>

#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"

class CSound;

// Empties the list (every record deleted, the names freed): before the game
// file's chunks are read.
void Sound_ClearAll();
// SOND of the older system: prints "Sound_Init()\n"; 1.
int Sound_Init(uint8_t* body, uint32_t length, uint8_t* base);
// AUDO of the older system: each sound's entry by its data index. Prints
// "Wave_Init()\n"; 1.
int Wave_Init(uint8_t* body, uint32_t length, uint8_t* base);

// Loads every sound whose preload is set into the back end; 1.
int Sound_LoadAll();
// Every record cleared and deleted, the list emptied (teardown).
void Sound_DeleteAll();

int32_t Sound_Count();
CSound* Sound_Get(int32_t index);
bool Sound_Exists(int32_t index);
// A new memory-manager text the caller frees: the name, or "<undefined>".
char* Sound_GetName(int32_t index);
// The first index whose slot holds a sound named exactly so, or -1.
int32_t Sound_FindByName(const char* name);
// A sound from a file at run time: the new index, or -1 when the file could
// not be read (the slot stays, with a cleared record and the name).
int32_t Sound_Add(const char* name, int32_t kind, bool preload);
// 1 when the slot's record was replaced by the file; 0 otherwise.
int Sound_Replace(int32_t index, const char* name, int32_t kind, bool preload);
// 1 when the slot held a sound, now deleted with its name.
int Sound_Delete(int32_t index);
