// The remote debugger link: the debugger's server made at start-up when the
// options ask for a debugger, the once-per-frame service, pausing and
// stepping the game at the debugger's command, the capture of console output
// for the debugger, and the announcing pings to a configured debugger address.
// The protocol has no login secret: the server listens on the loopback
// address unless the options name another ("debugListenIP").
#pragma once

#include <cstdint>

class CCode;
class CInstance;
class IBuffer;
class kvSocket;

constexpr int32_t kDebugOutputCapacity = 32768;

// Allocates the debugger server object.
void DebugServer_Init();
// Opens the listening server on the debugger port; non-zero on success.
int Debug_CreateServer();
// Opens the ping socket to the debugger's address from the options.
void DebuggerCreateIPSocket();
void DebuggerDestroyIPSocket();
// Closes and deletes the server object.
void DebugServer_Free();
// 1 while a debugger is attached.
int Debug_IsConnected();
void Debug_SetConnected(int connected);
// The once-per-frame debugger service.
void Debug_Update();
// Serves the link while the debugger pauses the game; 1 when a step request
// ended the wait.
int Debug_WaitWhilePaused();
// The host's answer to whether the game is asked to end (a signal): the
// link's waits for the debugger end then, so that the game ends as it would
// without a debugger.
void Debug_SetEndCheck(int (*endRequested)());
// The debugger's pause, resume and step (kind 0 into, 1 over, 2 out).
void Debug_Pause();
void Debug_Resume();
void Debug_Step(int32_t kind);
// Polls the debugger's server from a thread of its own while a modal dialog
// blocks the game thread.
void Debug_StartBackgroundPoll();
void Debug_StopBackgroundPoll();

// Console output captured for the next update reply (texts that would pass
// 32766 bytes are dropped whole).
void Debug_AppendOutput(const char* text);
// The captured output, or the pending message, written into a reply as a
// string and emptied.
void Debug_WriteOutput(IBuffer* reply);
void Debug_WriteQueuedMessage(IBuffer* reply);
void Debug_SetQueuedMessage(const char* text);

// The link's frame statistics since the last update reply: the average frame
// time in microseconds (0 without frames); both are reset.
int32_t Debug_TakeAverageFrameTime();
// Bytes the link itself holds (reply buffer, output capture, receive buffer,
// replies waiting to be sent), left out of the memory it reports.
int64_t Debug_OwnMemory();

// Sends a reply to the debugger without waiting for it: what it does not take
// now waits in the client's queue. A debugger that lets the queue grow past
// its bound, or takes none of its replies for five seconds, is dropped with
// the console line "Debugger dropped: its replies are not read"; one whose
// connection failed (it closed) is dropped without it.
void Debug_Send(kvSocket* client, const uint8_t* bytes, int32_t length);
// Debug_Send of the first length bytes of the client's packet buffer; a
// buffer that a large reply grew then shrinks back to its first size.
void Debug_SendPacket(kvSocket* client, IBuffer* packet, int32_t length);

// Handles one packet from the debugger (its header included) and sends the
// reply, if any, on the client's socket. A batch is answered in slices of
// bounded time: the first now, the rest by Debug_ServeBatch.
void ProcessDebugPacket(kvSocket* client, IBuffer* packet, const uint8_t* data, int32_t length);
// Serves the next slice of the batch under way, sending its reply once it is
// whole; true while the batch is still under way afterwards.
bool Debug_ServeBatch();
bool Debug_BatchPending();
// Forgets the batch under way (its debugger left).
void Debug_DropBatch();
// The game-structure reply, built in the packet buffer and sent.
void Debug_SendGameStructure(kvSocket* client, IBuffer* packet);
// The listed code unit (Code_Main.h) whose bytecode holds location, or null.
CCode* Debug_NamedCodeHolding(uint64_t location);
// The hidden instance that is self and other of evaluations when no code is
// stopped: made on first use when asked (make), kept until the link is freed.
CInstance* Debug_EvaluationInstance(bool make);
// Takes it back out of the lists of pending instance changes after an
// evaluation.
void Debug_SettleEvaluationInstance();
