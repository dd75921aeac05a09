// The debug-information file beside the game file: its tables (DBGI, SCPT,
// INST, SRCF) found for the game file's readers, and the names of the placed
// instances it holds.
#pragma once

#include <cstdint>

// Takes the debug-information image (memory-manager block, or null) and finds
// its tables; a chunk that does not fit the image leaves every table absent.
// Always 1.
int Debug_File_Load(uint8_t* image, uint32_t size);
// The name of placed instance i from the debug-information file; null when
// absent.
const char* Debug_InstanceName(uint32_t index);
