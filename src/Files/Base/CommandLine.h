// What the player's command line asked for: its tokens and the switches the
// runner reads. RunnerParseCommandLine fills them; every area may read them.
#pragma once

#include <cstdint>

constexpr int32_t kMaxParameters = 100;
constexpr int32_t kCommandTokenSize = 4096;
struct CommandLineState {
  // The tokens of the command line (memory-manager copies), for
  // parameter_count and parameter_string.
  char* pParameters[kMaxParameters] = {};
  int32_t parameterCount = 0;
  // The launch-argument text of a "tqplayer:" target (memory-manager text), or
  // null.
  char* pLaunchArgs = nullptr;
  bool debugMode = false;
  int32_t debugOverlayFlags = 0;
  bool externalCallsOff = false;       // "-ext"
  bool audioOn = true;                 // cleared by "-noaudio"
  bool networkDebug = false;           // "-networkdebug"
  bool recordInput = false;            // "-record"
  bool playbackInput = false;          // "-playback"
  char* pInputFileName = nullptr;      // the record or playback file
  char* pProfileDumpFile = nullptr;    // "-profiledump" file, or null
  int32_t profileDumpCount = 0;
  bool steamSwitch = false;            // "-steam"
  // Debugger flags.
  bool debuggerRequested = false;      // set by the options
  bool waitingForDebugger = false;     // the server was created at start-up
};
extern CommandLineState g_CommandLine;
