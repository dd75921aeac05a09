// Extension packages: the EXTN chunk loader.
// Chunk loaders take the chunk body, its length and the file base; offsets in
// the body count from the base (see Files/Runner/GameFile.h for bounded
// reading).
#pragma once

#include <cstdint>

int Extension_Load(uint8_t* body, uint32_t length, uint8_t* base);
