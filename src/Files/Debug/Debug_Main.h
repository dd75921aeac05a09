// The remote debugger link as the runner core calls it: the server made at
// start-up when the options ask for a debugger, the once-per-frame service and
// the pause while the debugger holds the game.
#pragma once

// Allocates the debugger server object.
void DebugServer_Init();
// Opens the listening server on the debugger port; non-zero on success.
int Debug_CreateServer();
// Opens the connection to the debugger's address from the options.
void DebuggerCreateIPSocket();
// Closes and deletes the server object.
void DebugServer_Free();
// 1 while a debugger is attached.
int Debug_IsConnected();
// The once-per-frame debugger service.
void Debug_Update();
// Serves the link while the debugger pauses the game; 1 when a room change is
// pending.
int Debug_WaitWhilePaused();
