// The font table: emptied before the chunks are loaded, filled by the FONT
// chunk, given its textures once the device stands, freed at shutdown.
#pragma once

#include <cstdint>

// Empties the font table.
void Font_Init();
// The FONT chunk loader (body, length, file base); 1 when it was read.
int Font_Load(uint8_t* body, uint32_t length, uint8_t* base);
// Binds every font to its texture page.
void Font_InitTextures();
void Font_Free();
