// The command line: the player's switches parsed into the parameter list and
// the settings of CommandLine.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Base/CommandLine.h"

// Parses a command line; every token lands in the parameter list (at most 100).
void RunnerParseCommandLine(const char* text);
// Reads one token into the 4096-byte token buffer, appends a copy to the
// parameter list and returns the position after it. When only blanks remain
// the buffer is left empty and nothing is appended.
int32_t NextCommandLineToken(int32_t position, const char* text, char* token);
// Checks a command line before the runner reads it, by the same switches, for
// a host that refuses a wrong one: a switch without the words it takes, a
// count that is no whole number or is above kMostProfileSeconds, or a file
// name of the local folder that fileNameOk refuses (it is given the switch
// and the name). Every other word is the game's own: the runner keeps it in
// the parameter list, as every token. True when all is well, with what the
// host needs to know in facts; else false with the first fault in why, one
// line without a line feed.
struct RunnerCommandLineFacts {
  bool oldExec = false;  // "-oldexec": code runs on the tree interpreter
  bool noAudio = false;  // "-noaudio": no sound is played
  // The words beginning with "-" that are no switch, each after ", " but the
  // first (a switch mistyped, or a word the game reads itself).
  std::string strangeWords;
};
constexpr int64_t kMostProfileSeconds = 2147483647;
using RunnerFileNameCheck = bool (*)(const char* name, const char* fileName, void* context);
bool RunnerCheckCommandLine(const char* text, RunnerFileNameCheck fileNameOk, void* context,
                            RunnerCommandLineFacts* facts, char* why, size_t whySize);
// Frees the parameter list, the launch arguments and the stored arguments.
void RunnerFreeCommandLine();
