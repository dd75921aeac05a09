#include "Files/Base/CommandLine.h"

char* g_pParameters[kMaxParameters] = {};
int32_t g_ParameterCount = 0;
char* g_pLaunchArgs = nullptr;
bool g_DebugMode = false;
int32_t g_DebugOverlayFlags = 0;
bool g_ExternalCallsOff = false;
bool g_AudioOn = true;
bool g_NetworkDebug = false;
bool g_RecordInput = false;
bool g_PlaybackInput = false;
char* g_pInputFileName = nullptr;
char* g_pProfileDumpFile = nullptr;
int32_t g_ProfileDumpCount = 0;
char* g_pExitArgument = nullptr;
char* g_pDirArgument = nullptr;
char* g_pOutputArgument = nullptr;
char* g_pDebugOutputArgument = nullptr;
bool g_SoftwareSwitch = false;
bool g_IntelSwitch = false;
bool g_VanillaGFXSwitch = false;
bool g_DebuggerRequested = false;
bool g_WaitingForDebugger = false;
