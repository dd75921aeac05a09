// Sounds: the older sound system's table and the sound chunk loaders of both
// systems (SOND, AUDO, AGRP).
// Chunk loaders take the chunk body, its length and the file base; offsets in
// the body count from the base (see Files/Runner/Runner_Load.h for bounded
// reading).
#pragma once

#include <cstdint>

void Sound_ClearAll();
int Sound_Init(uint8_t* body, uint32_t length, uint8_t* base);
int Wave_Init(uint8_t* body, uint32_t length, uint8_t* base);
int Audio_Load(uint8_t* body, uint32_t length, uint8_t* base);
int AudioGroup_Load(uint8_t* body, uint32_t length, uint8_t* base);
int Audio_WAVs(uint8_t* body, uint32_t length, uint8_t* base, int group);
