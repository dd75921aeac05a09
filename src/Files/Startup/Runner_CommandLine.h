// The command line: the player's switches parsed into the parameter list and
// the settings of CommandLine.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Files/Base/CommandLine.h"

// Parses a command line; every token lands in the parameter list (at most 100).
void RunnerParseCommandLine(const char* text);
// Reads one token into the 4096-byte token buffer, appends a copy to the
// parameter list and returns the position after it. When only blanks remain
// the buffer is left empty and nothing is appended.
int32_t NextCommandLineToken(int32_t position, const char* text, char* token);
// Checks a command line before the runner reads it, by the same switches, for
// a host that refuses a wrong one: a word that is no switch (nor a
// "tqplayer:" target), a switch without the words it takes, a count that is
// no whole number, or a file name of the local folder that fileNameOk
// refuses (it is given the switch and the name). True when all is well; else
// false with the first fault in why, one line without a line feed.
using RunnerFileNameCheck = bool (*)(const char* name, const char* fileName, void* context);
bool RunnerCheckCommandLine(const char* text, RunnerFileNameCheck fileNameOk, void* context, char* why,
                            size_t whySize);
// Frees the parameter list, the launch arguments and the stored arguments.
void RunnerFreeCommandLine();
