// Timelines: the timeline table and the TMLN chunk loader.
// Chunk loaders take the chunk body, its length and the file base; offsets in
// the body count from the base (see Files/Runner/Runner_Load.h for bounded
// reading).
#pragma once

#include <cstdint>

void TimeLine_Init();
int TimeLine_Load(uint8_t* body, uint32_t length, uint8_t* base);
