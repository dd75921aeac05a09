// The game's shaders as the game file holds them (SHDR chunk).
#pragma once

#include <cstdint>

// The SHDR chunk loader (body, length, file base); 1 when it was read.
int Shader_LoadChunk(uint8_t* body, uint32_t length, uint8_t* base);
