// The debugger link: one server on the debugger port admitting one debugger,
// served once per frame and, while the debugger holds the game, from the
// virtual machine's trap or from a background thread during modal dialogs.
#include "Files/Debug/Debug_Main.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "Files/Base/CommandLine.h"
#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_LineTable.h"
#include "Files/Code/VM_Breakpoint.h"
#include "Files/Code/VM_Context.h"
#include "Files/Code/VMState.h"
#include "Files/Debug/Debug_Write.h"
#include "Files/Profiler/Profiler.h"
#include "Files/Networking/Networking_Handshake.h"
#include "Files/Networking/Networking_Main.h"
#include "Files/Networking/Winsock/kvServerM.h"
#include "Files/Networking/Winsock/kvSocketM.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Change.h"
#include "Files/Room/Room_Main.h"
#include "Files/Step/Run_Main.h"
#include "Files/Base/GameFile.h"
#include "Files/Base/HostOptions.h"
#include "Memory/MemoryManager.h"
#include "port/os/OS.h"

namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr int64_t kPingInterval = 500000;
constexpr int64_t kPausedPollMs = 2;
constexpr int64_t kBackgroundPollMs = 16;
// The debugger's work in one poll: at most this many packets, and no new one
// once this many microseconds went on them; the rest waits for the next poll,
// so a debugger that sends as fast as it can does not hold the game up.
constexpr int32_t kPacketsPerPoll = 8;
constexpr int64_t kPollBudget = 2000;
// Replies the debugger has not read yet: once more than this many bytes wait,
// the next reply drops it rather than wait for it; and a debugger that takes
// none of the bytes waiting for it for this many microseconds is dropped,
// however small its replies.
constexpr int32_t kSendQueueMost = 4 * 1024 * 1024;
constexpr int64_t kUnreadMost = 5000000;

struct DebugLink {
  kvServer* pServer = nullptr;
  kvSocket* pClient = nullptr;  // the logged-in debugger
  int64_t pollStart = 0;
  int32_t pollPackets = 0;
  bool created = false;
  bool attached = false;
  int64_t frameStamp = 0;
  int32_t frameCount = 0;
  int64_t frameTimeSum = 0;
  char* pOutput = nullptr;  // memory-manager block of kDebugOutputCapacity bytes, made on first use
  int32_t outputLength = 0;
  char* pMessage = nullptr;  // pending message, memory-manager block
  int32_t pingSocket = -1;
  bool pinging = false;
  int64_t lastPing = 0;
  int32_t polling = 0;  // above 0 while the link serves the debugger's packets
  bool dropping = false;  // the debugger is being dropped: nothing more is sent
  bool atBreak = false;  // the game waits at a stop of the machine, not in a builtin
  // Replies handed to the socket, and the bytes of them the debugger had taken
  // when it last took any, and when.
  int64_t repliesGiven = 0;
  int64_t repliesTaken = 0;
  int64_t lastTaken = 0;
  CInstance* pEvaluationSelf = nullptr;  // the hidden instance of evaluations
};
DebugLink g_Link;
int (*g_pEndRequested)() = nullptr;

bool EndRequested() { return g_pEndRequested != nullptr && g_pEndRequested() != 0; }

void OnDisconnect(kvSocket*);

// Ends the debugger's connection. Inside the delivery of its packet the
// server's poll under way drops it once the socket is closed; anywhere else
// it is dropped here, as the server drops a debugger that closed.
void DropClient(kvSocket* client, const char* why) {
  if (g_Link.dropping) return;
  g_Link.dropping = true;
  if (why != nullptr) DebugConsole->Output("%s", why);
  if (client->m_Busy) {
    client->Close();
    return;
  }
  DebugConsole->Output("Client(%d) Disconnected: %s\n", client->m_ID, client->m_Address);
  OnDisconnect(client);
  g_Link.pServer->RemoveClient(client);
  Network_FreeSocket(client);
}

constexpr const char* kNotRead = "Debugger dropped: its replies are not read\n";

// Sends what waits for the debugger and drops a debugger that took none of it
// for too long.
void WatchUnread(kvSocket* client) {
  if (g_Link.dropping) return;
  const int64_t now = Timing_Time();
  if (client->FlushQueued() < 0) return;  // a failed socket: the poll drops it
  const int64_t waiting = int64_t(client->m_SendQueued) + client->Unacknowledged();
  const int64_t taken = g_Link.repliesGiven - waiting;
  if (waiting == 0 || taken > g_Link.repliesTaken) {
    g_Link.repliesTaken = taken;
    g_Link.lastTaken = now;
  } else if (now - g_Link.lastTaken > kUnreadMost) {
    DropClient(client, kNotRead);
  }
}

// The background poll of a modal dialog.
struct BackgroundPoll {
  std::mutex termMutex;
  bool stop = false;
  std::thread thread;
};
BackgroundPoll* g_pBackgroundPoll = nullptr;

void PollServer() {
  if (g_Link.pServer == nullptr) return;
  ++g_Link.polling;
  g_Link.pollStart = Timing_Time();
  g_Link.pollPackets = 0;
  // Replies that waited go out first; a failed socket is seen by the poll.
  if (g_Link.pClient != nullptr) WatchUnread(g_Link.pClient);
  // The debugger's next packets wait until its batch is answered.
  if (!Debug_ServeBatch()) g_Link.pServer->Poll();
  --g_Link.polling;
}

// Stamps the frame time; the time since the previous stamp.
int64_t StampFrame() {
  const int64_t now = Timing_Time();
  const int64_t elapsed = g_Link.frameStamp != 0 ? now - g_Link.frameStamp : 0;
  g_Link.frameStamp = now;
  return elapsed;
}

void OnLogin(kvSocket* client) {
  g_Link.pClient = client;
  g_Link.dropping = false;
  g_Link.repliesGiven = g_Link.repliesTaken = 0;
  g_Link.lastTaken = Timing_Time();
  DebuggerDestroyIPSocket();
  Debug_SetConnected(1);
}

void OnPacket(kvSocket* client, const uint8_t* bytes, int32_t size) {
  // A debugger being dropped is served no more.
  if (!g_Link.dropping) ProcessDebugPacket(client, client->m_pPacketBuffer, bytes, size);
  if (++g_Link.pollPackets >= kPacketsPerPoll || Timing_Time() - g_Link.pollStart >= kPollBudget ||
      Debug_BatchPending() || g_Link.dropping)
    client->m_HoldReceive = true;
}

void OnDisconnect(kvSocket*) {
  g_Link.pClient = nullptr;
  g_Link.dropping = false;
  Debug_DropBatch();
  VM_Breakpoint_RestoreAll();
  VM_Breakpoint_Clear();
  Debug_Resume();
  g_VMState.step.mode = -1;
  Debug_SetConnected(0);
}

void PingIP() {
  const int64_t now = Timing_Time();
  if (now - g_Link.lastPing < kPingInterval) return;
  g_Link.lastPing = now;
  const char* const host = g_HostOptions.pDebuggerAddress != nullptr ? g_HostOptions.pDebuggerAddress : "";
  DebugConsole->Output("PingIP %s Port:%d\n", host, g_HostOptions.debuggerPort);
  NetSocketSlot* const slot = Network_Slot(g_Link.pingSocket);
  if (slot == nullptr || slot->pSocket == nullptr) return;
  static const char kPing[8] = {'T', 'Q', 'A', ':', 'P', 'i', 'n', 'g'};
  const int32_t sent =
      slot->pSocket->SendTo(host, g_HostOptions.debuggerPort, reinterpret_cast<const uint8_t*>(kPing), 8, true);
  DebugConsole->Output("---sent= %d\n", sent);
}

// Console output goes to the capture while the link is active.
void CaptureOutput(const char* text) { Debug_AppendOutput(text); }

// Serves the link on this thread while the debugger holds the game: until it
// resumes or steps, leaves, or the host asks the game to end (a signal).
void ServeWhilePaused() {
  while (g_RunState.debuggerPaused != 0 && g_Link.pServer != nullptr && g_Link.attached && !EndRequested()) {
    StampFrame();
    PollServer();
    if (g_RunState.debuggerPaused != 0 && !Debug_BatchPending()) OS_SleepMilliseconds(kPausedPollMs);
  }
}

// An error's box while a debugger is attached: the box waits for the
// debugger's next VM state, and the game stays paused until the debugger
// resumes it. Not while the link itself runs code for the debugger (an
// evaluation): that error only fails the evaluation.
bool g_Holding = false;
void HoldMessage(const char* box) {
  g_Holding = g_Link.polling == 0;
  if (!g_Holding) return;
  Debug_SetQueuedMessage(box);
  Debug_Pause();
  Debug_StartBackgroundPoll();
}
void ReleaseMessage() {
  if (!g_Holding) return;
  g_Holding = false;
  Debug_StopBackgroundPoll();
  VM_Breakpoint_RestoreAll();
  ServeWhilePaused();
  VM_Breakpoint_InsertAll();
  Debug_SetQueuedMessage(nullptr);
}

}  // namespace

// --- The server ------------------------------------------------------------------

void DebugServer_Init() {
  if (g_Link.pServer == nullptr) g_Link.pServer = new kvServer(false);
  g_Link.created = true;
  g_RunHooks.debuggerUpdate = Debug_Update;
  g_NetDebuggerHooks = NetDebuggerHooks{OnLogin, OnPacket, OnDisconnect};
  g_VMDebugHooks.suspendProfiler = Profiler_Suspend;
  g_VMDebugHooks.waitWhilePaused = Debug_WaitWhilePaused;
  g_CodeErrorHooks.debugIsConnected = Debug_IsConnected;
  g_CodeErrorHooks.debugHoldMessage = HoldMessage;
  g_CodeErrorHooks.debugReleaseMessage = ReleaseMessage;
  Console_SetDebugSink(CaptureOutput);
}

int Debug_CreateServer() {
  if (g_Link.pServer == nullptr) return 0;
  DebugConsole->Output("Creating Debugger server port:%d\n", int(g_GameFile.debuggerPort));
  // No secret guards the protocol: only this machine may connect, unless the
  // options name the address to listen on.
  g_Link.pServer->m_pBindAddress =
      g_HostOptions.pDebuggerListenAddress != nullptr ? g_HostOptions.pDebuggerListenAddress : kLoopback;
  return g_Link.pServer->Listen(kNetTypeTCP, int32_t(g_GameFile.debuggerPort), 1, true) == 0 ? 1 : 0;
}

void DebuggerCreateIPSocket() {
  if (g_HostOptions.pDebuggerAddress == nullptr) return;
  DebugConsole->Output("DebuggerCreateIPSocket\n");
  const int32_t id = Network_TakeSlot();
  if (id < 0) return;
  kvSocket* const socket = new kvSocket(kNetTypeUDP);
  socket->m_ID = id;
  socket->Create();
  Network_Slot(id)->pSocket = socket;
  g_Link.pingSocket = id;
  g_Link.pinging = true;
}

void DebuggerDestroyIPSocket() {
  if (g_Link.pingSocket < 0) return;
  DebugConsole->Output("DebuggerDestroyIPSocket %d\n", g_Link.pingSocket);
  Network_Destroy(g_Link.pingSocket);
  g_Link.pingSocket = -1;
  g_Link.pinging = false;
}

void DebugServer_Free() {
  Debug_StopBackgroundPoll();
  Debug_DropBatch();
  delete g_Link.pEvaluationSelf;
  delete g_Link.pServer;
  MemoryManager::Free(g_Link.pOutput);
  MemoryManager::Free(g_Link.pMessage);
  g_Link = DebugLink{};
  g_RunHooks.debuggerUpdate = nullptr;
  g_NetDebuggerHooks = NetDebuggerHooks{nullptr, nullptr, nullptr};
  g_VMDebugHooks = VMDebugHooks{false, nullptr, nullptr};
  Console_SetDebugSink(nullptr);
}

int Debug_IsConnected() { return g_Link.attached ? 1 : 0; }

void Debug_SetConnected(int connected) {
  g_Link.attached = connected != 0;
  g_VMDebugHooks.attached = g_Link.attached;
  if (g_Link.attached) {
    DebugConsole->Output("Debugger connected\n");
  } else {
    DebugConsole->Output("Debugger disconnected\n");
    g_Game.frameTiming.sleepEnabled = 1;
    Profiler_Enable(false);
  }
}

// --- Pausing and stepping ---------------------------------------------------------

void Debug_Pause() {
  Profiler_Suspend(true);
  g_RunState.debuggerPaused = 1;
  g_VMState.step.line = -1;
  g_VMState.step.callDepth = 0;
}

void Debug_Resume() {
  Profiler_Suspend(false);
  g_RunState.debuggerPaused = 0;
  g_VMState.step.line = -1;
  g_VMState.step.callDepth = 0;
}

void Debug_Step(int32_t kind) {
  VMStepState& step = g_VMState.step;
  const VMContext* const ctx = g_VMState.pCurrentContext;
  if (ctx != nullptr) {
    const VMUnit* const unit = ctx->pUnit;
    // The instruction the code stands at: at a stop the one to run next; in
    // a builtin that holds the game (an error's box) the call running it,
    // whose line the step leaves.
    const int32_t at = g_Link.atBreak ? ctx->position : VM_InstructionOffset(ctx);
    step.line = VM_GetSourceLine(VM_FindDebugEntry(unit->pDebugInfo, at), unit->pSourceText, nullptr);
    step.pSourceText = unit->pSourceText;
    step.callDepth = ctx->callDepth;
  } else {
    step.line = -1;
    step.pSourceText = nullptr;
    step.callDepth = 0;
  }
  g_RunState.debuggerPaused = 0;
  step.mode = kind;
}

int Debug_WaitWhilePaused() {
  g_RunState.debuggerPaused = 1;
  g_VMState.breakRequest = 0;
  g_Link.atBreak = true;
  ServeWhilePaused();
  g_Link.atBreak = false;
  return g_VMState.step.mode >= 0 ? 1 : 0;
}

void Debug_SetEndCheck(int (*endRequested)()) { g_pEndRequested = endRequested; }

void Debug_StartBackgroundPoll() {
  // Code the link runs for the debugger is served already.
  if (g_Link.polling > 0) return;
  Profiler_Suspend(true);
  if (g_pBackgroundPoll != nullptr || g_Link.pServer == nullptr) return;
  g_pBackgroundPoll = new BackgroundPoll();
  BackgroundPoll* const poll = g_pBackgroundPoll;
  poll->thread = std::thread([poll] {
    for (;;) {
      {
        const std::lock_guard<std::mutex> lock(poll->termMutex);
        if (poll->stop) return;
      }
      PollServer();
      OS_SleepMilliseconds(kBackgroundPollMs);
    }
  });
}

void Debug_StopBackgroundPoll() {
  if (g_pBackgroundPoll == nullptr) return;
  Profiler_Suspend(false);
  {
    const std::lock_guard<std::mutex> lock(g_pBackgroundPoll->termMutex);
    g_pBackgroundPoll->stop = true;
  }
  g_pBackgroundPoll->thread.join();
  delete g_pBackgroundPoll;
  g_pBackgroundPoll = nullptr;
}

// --- The per-frame service ----------------------------------------------------------

void Debug_Update() {
  if (!g_Link.created) return;
  const int64_t frameTime = StampFrame();
  VM_Breakpoint_RestoreAll();
  PollServer();
  VM_Breakpoint_InsertAll();
  if (g_CommandLine.waitingForDebugger && g_RunState.debuggerPaused == 0) {
    g_CommandLine.waitingForDebugger = false;
    const int32_t first = Room_First();
    if (first >= 0) Room_Start(first, true);
  }
  if (g_Link.pinging) PingIP();
  if (g_RunState.debuggerPaused == 0) {
    g_Link.frameCount++;
    g_Link.frameTimeSum += frameTime;
  }
}

int32_t Debug_TakeAverageFrameTime() {
  const int32_t average = g_Link.frameCount > 0 ? int32_t(g_Link.frameTimeSum / g_Link.frameCount) : 0;
  g_Link.frameCount = 0;
  g_Link.frameTimeSum = 0;
  return average;
}

CInstance* Debug_EvaluationInstance(bool make) {
  if (g_Link.pEvaluationSelf == nullptr && make && g_Link.created) g_Link.pEvaluationSelf = new CInstance();
  return g_Link.pEvaluationSelf;
}

void Debug_SettleEvaluationInstance() {
  // Out of the lists the game step applies: it is in no room.
  if (g_Link.pEvaluationSelf == nullptr) return;
  for (InstancePendingList list : {ePendingObjectChange, ePendingDepth, ePendingActivation})
    Instance_RemovePending(list, g_Link.pEvaluationSelf);
}

int64_t Debug_OwnMemory() {
  int64_t bytes = g_Link.pOutput != nullptr ? kDebugOutputCapacity : 0;
  if (g_Link.pServer != nullptr) bytes += g_Link.pServer->m_ReceiveCapacity;
  if (g_Link.pClient != nullptr) bytes += g_Link.pClient->m_SendQueueCapacity;
  return bytes;
}

void Debug_Send(kvSocket* client, const uint8_t* bytes, int32_t length) {
  if (client == nullptr || client->m_Handle < 0 || g_Link.dropping) return;
  // A debugger that lets too many bytes wait has stopped reading; a send that
  // fails is a connection that ended (the debugger closed it), dropped
  // without that message.
  if (client->FlushQueued() < 0) return DropClient(client, nullptr);
  if (client->m_SendQueued > kSendQueueMost) return DropClient(client, kNotRead);
  if (client->SendQueued(bytes, length, kSendQueueMost) < 0) return DropClient(client, nullptr);
  if (g_Link.repliesGiven == g_Link.repliesTaken) g_Link.lastTaken = Timing_Time();
  g_Link.repliesGiven += length;
}

void Debug_SendPacket(kvSocket* client, IBuffer* packet, int32_t length) {
  Debug_Send(client, packet->m_pData, length);
  // A dropped debugger's buffer goes with it.
  if (client == nullptr || g_Link.dropping || g_Link.pClient != client) return;
  if (packet->m_Size > kNetPacketBufferSize) packet->Resize(kNetPacketBufferSize);
}

// --- Output capture ---------------------------------------------------------------

void Debug_AppendOutput(const char* text) {
  if (text == nullptr) return;
  if (g_Link.pOutput == nullptr) {
    g_Link.pOutput = static_cast<char*>(MemoryManager::Alloc(kDebugOutputCapacity, __FILE__, __LINE__, MemoryFill::Zero));
    g_Link.outputLength = 0;
  }
  const size_t length = std::strlen(text);
  if (size_t(g_Link.outputLength) + length > size_t(kDebugOutputCapacity - 2)) return;
  std::memcpy(g_Link.pOutput + g_Link.outputLength, text, length + 1);
  g_Link.outputLength += int32_t(length);
}

void Debug_WriteOutput(IBuffer* reply) {
  Debug_WriteString(reply, g_Link.pOutput != nullptr ? g_Link.pOutput : "");
  if (g_Link.pOutput != nullptr) g_Link.pOutput[0] = '\0';
  g_Link.outputLength = 0;
}

void Debug_WriteQueuedMessage(IBuffer* reply) {
  Debug_WriteString(reply, g_Link.pMessage != nullptr ? g_Link.pMessage : "");
  MemoryManager::Free(g_Link.pMessage);
  g_Link.pMessage = nullptr;
}

void Debug_SetQueuedMessage(const char* text) {
  MemoryManager::Free(g_Link.pMessage);
  g_Link.pMessage = text != nullptr ? MemoryManager_StrDup(text, __FILE__, __LINE__) : nullptr;
}
