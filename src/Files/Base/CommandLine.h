// What the player's command line asked for: its tokens and the switches the
// runner reads. RunnerParseCommandLine fills them; every area may read them.
#pragma once

#include <cstdint>

constexpr int32_t kMaxParameters = 100;
constexpr int32_t kCommandTokenSize = 4096;
// The tokens of the command line (memory-manager copies), for parameter_count
// and parameter_string.
extern char* g_pParameters[kMaxParameters];
extern int32_t g_ParameterCount;
// The launch-argument text of a "tqplayer:" target (memory-manager text), or null.
extern char* g_pLaunchArgs;
extern bool g_DebugMode;
extern int32_t g_DebugOverlayFlags;
extern bool g_ExternalCallsOff;        // "-ext"
extern bool g_AudioOn;                 // cleared by "-noaudio"
extern bool g_NetworkDebug;            // "-networkdebug"
extern bool g_RecordInput;             // "-record"
extern bool g_PlaybackInput;           // "-playback"
extern char* g_pInputFileName;         // the record or playback file
extern char* g_pProfileDumpFile;       // "-profiledump" file, or null
extern int32_t g_ProfileDumpCount;
// Stored and not read: "-exit", "-dir", "-output", "-debugoutput".
extern char* g_pExitArgument;
extern char* g_pDirArgument;
extern char* g_pOutputArgument;
extern char* g_pDebugOutputArgument;
extern bool g_SoftwareSwitch;
extern bool g_IntelSwitch;
extern bool g_VanillaGFXSwitch;

// --- Debugger flags ------------------------------------------------------------------
extern bool g_DebuggerRequested;   // set by the options
extern bool g_WaitingForDebugger;  // the server was created at start-up
