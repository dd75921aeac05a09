// The command line: the player's switches parsed into the parameter list and
// the settings of CommandLine.h.
#pragma once

#include <cstdint>

#include "Files/Base/CommandLine.h"

// Parses a command line; every token lands in the parameter list (at most 100).
void RunnerParseCommandLine(const char* text);
// Reads one token into the 4096-byte token buffer, appends a copy to the
// parameter list and returns the position after it. When only blanks remain
// the buffer is left empty and nothing is appended.
int32_t NextCommandLineToken(int32_t position, const char* text, char* token);
// Frees the parameter list, the launch arguments and the stored arguments.
void RunnerFreeCommandLine();
