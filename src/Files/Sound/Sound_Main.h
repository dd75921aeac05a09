// Sounds: the older sound system's table and the sound chunk loaders of both
// systems (SOND, AUDO, AGRP).
// Chunk loaders take the chunk body, its length and the file base; offsets in
// the body count from the base (see Files/Runner/GameFile.h for bounded
// reading). The audio system's own loaders, Audio_Load and Audio_WAVs, are
// declared in Files/Sound/Audio_Main.h.
#pragma once

#include <cstdint>

#include "Files/Sound/Audio_Main.h"

void Sound_ClearAll();
int Sound_Init(uint8_t* body, uint32_t length, uint8_t* base);
int Wave_Init(uint8_t* body, uint32_t length, uint8_t* base);
int AudioGroup_Load(uint8_t* body, uint32_t length, uint8_t* base);
// The first index whose slot holds a sound of the older sound system named
// exactly so, or -1.
int32_t Sound_FindByName(const char* name);
