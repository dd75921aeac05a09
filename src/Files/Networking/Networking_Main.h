// The networking layer as the runner core calls it: its builtins, the poll of
// every socket once per game step and the shutdown of every socket; and the
// network table of sockets and servers that game code names by id (0-63).
#pragma once

#include <cstdint>

class kvServer;
class kvSocket;

constexpr int32_t kNetTableSize = 64;

struct NetSocketSlot {
  uint8_t inUse;
  uint8_t accepted;  // a server's client, polled by that server
  kvSocket* pSocket;
  kvServer* pServer;
};

void Function_Network_Register();
void Network_Poll();
void Network_Shutdown();

// The table entry of an id in use, or null.
NetSocketSlot* Network_Slot(int32_t id);
// Takes the first unused entry (cleared, marked used): its id, or -1 when all
// are in use.
int32_t Network_TakeSlot();
// Destroys an entry: a server and its clients' accepted marks, or a socket
// (out of every server's set, closed and freed).
void Network_Destroy(int32_t id);
// Frees an entry's socket and the entry without looking at servers (a server
// dropping its own client).
void Network_FreeSlot(int32_t id);
// Closes and frees a socket at once, or after the delivery it is in the
// middle of (its owner deletes it then).
void Network_FreeSocket(kvSocket* socket);
// Polls every server of the table once (handshake waits).
void Network_PollServers();

// The asynchronous network event, raised at once where a poll finds the
// result (the step's network poll, or the servers' poll inside a blocking
// wait), through the one raiser of asynchronous events
// (Dispatch/Dispatch_Async.h): async_load holds a map with these values
// while the "other" event 68 runs on every instance that has it.
void Network_RaiseConnection(int32_t type, int32_t serverId, int32_t socketId, int32_t port, const char* ip);
void Network_RaiseConnect(int32_t socketId, bool succeeded);
// Data for game code: the payload in a temporary buffer during the event.
void Network_DeliverData(kvSocket* socket, const uint8_t* bytes, int32_t size);

// The debugger link's side of its server (installed by the link): a debugger
// client that logged in, each packet it sends, and its disconnection. The
// debugger's server raises no game events.
struct NetDebuggerHooks {
  void (*login)(kvSocket* client);
  void (*packet)(kvSocket* client, const uint8_t* bytes, int32_t size);
  void (*disconnect)(kvSocket* client);
};
extern NetDebuggerHooks g_NetDebuggerHooks;
