// Until the debugger link is built: a server object can be made but never
// opens, so the start-up reports the failure and the game runs without a
// debugger.
#include "Files/Debug/Debug_Main.h"

#include "Files/Base/Console.h"
#include "Files/Runner/GameFile.h"

namespace {
bool g_ServerMade = false;
}  // namespace

void DebugServer_Init() { g_ServerMade = true; }

int Debug_CreateServer() {
  DebugConsole->Output("Creating Debugger server port:%d\n", int(g_DebuggerPort));
  return 0;
}

void DebuggerCreateIPSocket() {}
void DebugServer_Free() { g_ServerMade = false; }
int Debug_IsConnected() { return 0; }
void Debug_Update() {}
int Debug_WaitWhilePaused() { return 0; }
