// Until the game's shaders are built the SHDR chunk is accepted and skipped.
#include "Files/Graphics_API/Shader_Load.h"

int Shader_LoadChunk(uint8_t*, uint32_t, uint8_t*) { return 1; }
