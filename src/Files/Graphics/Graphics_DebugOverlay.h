// The debug overlay's frame timing: named, coloured marks around the stages
// of a frame.
#pragma once

#include <cstdint>

// Opens a timing mark; colour 0xAARRGGBB.
void DebugOverlay_Timing_Push(uint32_t colour, const char* label);
// Closes the innermost open mark.
void DebugOverlay_Timing_Pop();
