/*
 * Runs one listening TCP or UDP endpoint over a fixed set of sockets, with the listening socket in
 * slot 0 and accepted TCP clients behind it. Listen has to succeed before Poll does anything. Each
 * poll waits briefly on the whole set, accepts a newcomer from slot 0 and lets ready clients read,
 * and their bytes come back through OnClientData, where the client's state tells a login block
 * from later packets. Game clients are freed through their network table entry, while debugger
 * clients have the id -1 and belong to the server. Events on the way may destroy sockets or the
 * server, hence the checks after each read.
 */
#include "Files/Networking/Winsock/kvServerM.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Networking/Networking_Handshake.h"
#include "Files/Networking/Networking_Main.h"
#include "Files/Networking/Winsock/kvSocketM.h"
#include "Memory/MemoryManager.h"

void* kvServer::operator new(std::size_t size) { return MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, MemoryFill::Zero); }
void kvServer::operator delete(void* p) { MemoryManager::Free(p); }

kvServer::kvServer(bool raw) : m_Raw(raw) {
  m_pReceive = static_cast<uint8_t*>(MemoryManager::Alloc(kNetServerReceiveSize, __FILE__, __LINE__, MemoryFill::Zero));
  m_ReceiveCapacity = kNetServerReceiveSize;
  Net_StartWinsock();
}

kvServer::~kvServer() {
  // A debugger's client belongs to the server (the network table owns every
  // other client and has taken it out of the set).
  for (int32_t i = 1; i < kNetMaxClients; i++) {
    if (m_Clients[i] != nullptr && m_Clients[i] != m_pListen && m_Clients[i]->m_ID < 0) delete m_Clients[i];
  }
  delete m_pListen;
  MemoryManager::Free(m_pReceive);
}

// An unknown type is refused silently, before anything is allocated. Each later failure deletes
// the listening socket and sets m_pListen back to null, the state in which Poll returns at once.
int32_t kvServer::Listen(int32_t type, int32_t port, int32_t clientLimit, bool debugger) {
  if (type != kNetTypeTCP && type != kNetTypeUDP) return -1;
  m_Type = type;
  m_ClientLimit = clientLimit;
  m_pListen = new kvSocket(type);
  m_pListen->m_Debugger = debugger;
  if (m_pListen->Create() != 0) {
    DebugConsole->Output("Error: Can't open main server socket\n");
    delete m_pListen;
    m_pListen = nullptr;
    return -1;
  }
  if (m_pListen->Bind(port, m_pBindAddress) != 0) {
    DebugConsole->Output("cannot bind port \n");
    delete m_pListen;
    m_pListen = nullptr;
    return -1;
  }
  if (type == kNetTypeTCP && m_pListen->Listen(5) != 0) {
    DebugConsole->Output("cannot listen on selected port\n");
    delete m_pListen;
    m_pListen = nullptr;
    return -1;
  }
  // A UDP server reads its datagrams through this one socket, so it gets a receive buffer; a TCP
  // listening socket only accepts and has none.
  if (type == kNetTypeUDP) {
    m_pListen->m_pPacketBuffer = new Buffer_Standard(kNetPacketBufferSize, 1, 1);
    m_pListen->SetReceiveBuffer(kNetServerReceiveSize);
  }
  m_pListen->m_Port = port;
  std::memset(m_Clients, 0, sizeof m_Clients);
  m_Clients[0] = m_pListen;
  return 0;
}

// Call this after Listen: the listening socket takes the same id, and before Listen there is none
// to give it to.
void kvServer::SetId(int32_t id) {
  m_ID = id;
  if (m_pListen != nullptr) m_pListen->m_ID = id;
}

void kvServer::Poll() {
  if (m_pListen == nullptr) return;
  m_Busy = true;
  if (m_Type == kNetTypeTCP)
    PollTCP();
  else
    PollUDP();
  m_Busy = false;
}

// Only forgets the pointer, neither closing nor freeing the socket. The search starts at 1, so the
// listening socket cannot be taken out, and a second call for the same socket returns 0 without
// lowering the count again.
int32_t kvServer::RemoveClient(kvSocket* socket) {
  for (int32_t i = 1; i < kNetMaxClients; i++) {
    if (m_Clients[i] == socket) {
      m_Clients[i] = nullptr;
      m_ClientCount--;
      return 1;
    }
  }
  return 0;
}

// Waits 100 microseconds for the sockets of the set to have something to read
// (or to have gone): ready[i] is slot i's handle and what it reported.
static int kvServer_Wait(kvSocket* const* clients, pollfd* ready) {
  int32_t count = 0;
  for (int32_t i = 0; i < kNetMaxClients; i++) {
    // Poll skips an entry whose handle is -1 and reports nothing for it, so empty slots can stay
    // in the array and ready[i] keeps matching m_Clients[i].
    const int handle = clients[i] != nullptr && clients[i]->m_Handle >= 0 ? clients[i]->m_Handle : -1;
    ready[i] = {handle, POLLIN, 0};
    if (handle >= 0) count++;
  }
  if (count == 0) return 0;
  const int result = Net_Poll(ready, kNetMaxClients, 100);
  if (result < 0) Net_PrintError(Net_LastError());
  return result;
}

// Whether the client polled in the slot is still there and reported anything.
static bool kvServer_IsReady(const pollfd& polled, const kvSocket* client) {
  // An event raised for an earlier slot may have emptied or changed this one since the wait. Any
  // report counts, a hang-up or error too, because the read that follows is what finds the end of
  // the connection.
  return client != nullptr && client->m_Handle >= 0 && client->m_Handle == polled.fd && polled.revents != 0;
}

// The debugger's hook runs while the client is still connected and in the set, and it replaces the
// game event.
void kvServer::Drop(kvSocket* client, bool raiseDisconnect) {
  if (client->m_Debugger && client->m_State == kNetStateConnected && g_NetDebuggerHooks.disconnect != nullptr) {
    g_NetDebuggerHooks.disconnect(client);
    raiseDisconnect = false;
  }
  // Copied now because the socket may be freed below, before the event that needs these values is
  // raised.
  const int32_t id = client->m_ID, port = client->m_Port;
  char address[16];
  std::memcpy(address, client->m_Address, sizeof address);
  RemoveClient(client);
  client->Close();
  client->m_State = kNetStateClosed;
  // Frees the socket, now or after its delivery: through its table entry, or
  // (a debugger's client, in no entry) as the server's own.
  if (id >= 0)
    Network_FreeSlot(id);
  else
    Network_FreeSocket(client);
  if (raiseDisconnect) Network_RaiseConnection(2, m_ID, id, port, address);
}

void kvServer::PollTCP() {
  pollfd ready[kNetMaxClients];
  if (kvServer_Wait(m_Clients, ready) <= 0) return;
  // Slot 0 comes first, so a client accepted in this pass lands in a slot that was polled as -1
  // and is read in the next poll at the earliest. A server destroyed by an event stops the loop.
  for (int32_t i = 0; i < kNetMaxClients && !m_FreeLater; i++) {
    kvSocket* const client = m_Clients[i];
    if (!kvServer_IsReady(ready[i], client)) continue;
    if (client == m_pListen) {
      Accept();
      continue;
    }
    const bool read = client->Receive(this);
    if (client->m_FreeLater) {
      // Dropped or destroyed while its data was handled.
      RemoveClient(client);
      delete client;
      continue;
    }
    if (m_Clients[i] != client) continue;
    // A packet it refused closed the connection: the client goes as after a
    // close, its slot freed.
    if (!read || client->m_Handle < 0) {
      DebugConsole->Output("Client(%d) Disconnected: %s\n", client->m_ID, client->m_Address);
      // A client lost before its login was complete raised no connection event, so it raises no
      // disconnection either.
      Drop(client, client->m_State == kNetStateConnected);
    }
  }
}

void kvServer::PollUDP() {
  pollfd ready[kNetMaxClients];
  if (kvServer_Wait(m_Clients, ready) <= 0) return;
  if (kvServer_IsReady(ready[0], m_pListen)) m_pListen->ReceiveFrom(this);
}

void kvServer::Accept() {
  sockaddr_in peer = {};
  const int handle = m_pListen->Accept(&peer);
  if (handle < 0) return;
  // The socket object owns the handle from here on: deleting it on any of the paths below also
  // closes the connection.
  kvSocket* client = new kvSocket(handle, m_Type, true);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&peer.sin_addr.s_addr);
  std::snprintf(client->m_Address, sizeof client->m_Address, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  int32_t slot = -1;
  for (int32_t i = 1; i < kNetMaxClients && slot < 0; i++) {
    if (m_Clients[i] == nullptr) slot = i;
  }
  // The connection is accepted before it is refused, so that the refusal block can be sent. With a
  // limit of 2 and 2 clients in the set, the third gets the block and is closed.
  if (m_ClientCount >= m_ClientLimit || slot < 0) {
    DebugConsole->Output("Client Refused: %s\n", client->m_Address);
    if (client->SendRaw(reinterpret_cast<const uint8_t*>(kNetRefusal), kNetRefusalSize) != kNetRefusalSize)
      DebugConsole->Output("send error");
    delete client;
    return;
  }
  if (m_pListen->m_Debugger) {
    client->m_Debugger = true;
    client->m_ID = -1;
  } else {
    const int32_t id = Network_TakeSlot();
    if (id < 0) {
      delete client;
      return;
    }
    NetSocketSlot* entry = Network_Slot(id);
    entry->accepted = 1;
    entry->pSocket = client;
    client->m_ID = id;
  }
  m_Clients[slot] = client;
  m_ClientCount++;
  DebugConsole->Output("Client(%d) Connected: %s\n", client->m_ID, client->m_Address);
  client->m_Port = m_pListen->m_Port;
  if (!m_Raw) {
    client->m_State = kNetStateLogin;
    if (client->SendRaw(reinterpret_cast<const uint8_t*>(kNetGreeting), kNetGreetingSize) != kNetGreetingSize) {
      // A client that cannot be greeted is closed.
      DebugConsole->Output("send error");
      Drop(client, false);
      return;
    }
    if (client->m_Debugger) client->m_pPacketBuffer = new Buffer_Standard(kNetPacketBufferSize, 1, 1);
    return;
  }
  client->m_State = kNetStateConnected;
  Network_RaiseConnection(1, m_ID, client->m_ID, client->m_Port, client->m_Address);
}

void kvServer::OnClientData(kvSocket* client, const uint8_t* bytes, int32_t size) {
  if (client->m_State == kNetStateLogin) {
    // The words stay zero when fewer than 12 bytes came, so nothing is read past the data and the
    // size test refuses the block. Only these 12 bytes are compared; the rest of the login is not
    // looked at.
    uint32_t words[3] = {};
    if (size >= 12) std::memcpy(words, bytes, 12);
    if (size != kNetLoginSize || words[0] != kNetLoginWord0 || words[1] != kNetLoginWord1 ||
        words[2] != uint32_t(kNetLoginSize)) {
      DebugConsole->Output("ERROR: login failed\n");
      Drop(client, false);
      return;
    }
    // The reply has to leave before the event or hook runs: the client takes whatever follows it
    // as the start of the stream, which may be data sent from that very event.
    const uint32_t reply[3] = {kNetReplyWord0, kNetReplyWord1, uint32_t(kNetReplySize)};
    if (client->SendRaw(reinterpret_cast<const uint8_t*>(reply), kNetReplySize) != kNetReplySize) {
      Drop(client, false);
      return;
    }
    client->m_State = kNetStateConnected;
    if (client->m_Debugger) {
      if (g_NetDebuggerHooks.login != nullptr) g_NetDebuggerHooks.login(client);
      return;
    }
    Network_RaiseConnection(1, m_ID, client->m_ID, client->m_Port, client->m_Address);
    return;
  }
  if (client->m_Debugger) {
    if (g_NetDebuggerHooks.packet != nullptr) g_NetDebuggerHooks.packet(client, bytes, size);
    return;
  }
  Network_DeliverData(client, bytes, size);
}
