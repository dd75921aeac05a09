#include "Files/Networking/Networking_Main.h"

#include <cstring>

#include "Files/Base/CommandLine.h"
#include "Files/Base/EventKinds.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Dispatch/Dispatch_Async.h"
#include "Files/Networking/Networking_Handshake.h"
#include "Files/Networking/Winsock/kvServerM.h"
#include "Files/Networking/Winsock/kvSocketM.h"
#include "Files/Support/DS/DS_Map.h"

NetDebuggerHooks g_NetDebuggerHooks = {nullptr, nullptr, nullptr};

namespace {

NetSocketSlot s_Table[kNetTableSize] = {};
// The event map, made on the first event and kept for the run while game
// code leaves it alone; an event raised inside another fills a map of its
// own, so that the outer event finds its map as it left it.
AsyncKeptMap s_EventMap;

// The asynchronous network event, raised at once: fill writes the map.
template <typename Fill>
void Network_RaiseEvent(Fill fill) {
  Dispatch_AsyncEventKept(kAsyncEventNetworking, &s_EventMap, fill);
}

void Network_FreeServer(kvServer* server) {
  if (server->m_Busy)
    server->m_FreeLater = true;
  else
    delete server;
}

}  // namespace

NetSocketSlot* Network_Slot(int32_t id) {
  if (id < 0 || id >= kNetTableSize || !s_Table[id].inUse) return nullptr;
  return &s_Table[id];
}

int32_t Network_TakeSlot() {
  for (int32_t i = 0; i < kNetTableSize; i++) {
    if (!s_Table[i].inUse) {
      s_Table[i] = NetSocketSlot{1, 0, nullptr, nullptr};
      return i;
    }
  }
  return -1;
}

void Network_FreeSocket(kvSocket* socket) {
  if (socket == nullptr) return;
  socket->Close();
  socket->m_State = kNetStateClosed;
  if (socket->m_Busy)
    socket->m_FreeLater = true;
  else
    delete socket;
}

void Network_FreeSlot(int32_t id) {
  NetSocketSlot* slot = Network_Slot(id);
  if (slot == nullptr) return;
  kvSocket* const socket = slot->pSocket;
  s_Table[id] = NetSocketSlot{};
  Network_FreeSocket(socket);
}

void Network_Destroy(int32_t id) {
  NetSocketSlot* slot = Network_Slot(id);
  if (slot == nullptr) return;
  const NetSocketSlot entry = *slot;
  s_Table[id] = NetSocketSlot{};
  if (entry.pServer != nullptr) {
    // The server's clients stay in the table as plain sockets.
    for (int32_t i = 0; i < kNetTableSize; i++) {
      if (s_Table[i].inUse && s_Table[i].accepted && s_Table[i].pSocket != nullptr &&
          entry.pServer->RemoveClient(s_Table[i].pSocket))
        s_Table[i].accepted = 0;
    }
    Network_FreeServer(entry.pServer);
  }
  if (entry.pSocket != nullptr) {
    for (int32_t i = 0; i < kNetTableSize; i++) {
      if (s_Table[i].inUse && s_Table[i].pServer != nullptr) s_Table[i].pServer->RemoveClient(entry.pSocket);
    }
    Network_FreeSocket(entry.pSocket);
  }
}

void Network_PollServers() {
  for (int32_t i = 0; i < kNetTableSize; i++) {
    kvServer* const server = s_Table[i].inUse ? s_Table[i].pServer : nullptr;
    if (server == nullptr || server->m_Busy) continue;
    server->Poll();
    if (server->m_FreeLater) delete server;
  }
}

void Network_Poll() {
  // A server's client that its server gives up during this poll is read as
  // a plain socket from the next one.
  bool accepted[kNetTableSize];
  for (int32_t i = 0; i < kNetTableSize; i++) accepted[i] = s_Table[i].inUse && s_Table[i].accepted;
  for (int32_t i = 0; i < kNetTableSize; i++) {
    if (!s_Table[i].inUse) continue;
    kvSocket* const socket = s_Table[i].pSocket;
    if (socket != nullptr && socket->m_ConnectPending) {
      const int32_t done = socket->CheckPendingConnect();
      if (done >= 0) Network_RaiseConnect(i, done == 1);
      if (!s_Table[i].inUse || s_Table[i].pSocket != socket) continue;
    }
    if (kvServer* const server = s_Table[i].pServer) {
      server->Poll();
      if (server->m_FreeLater) delete server;
    } else if (socket != nullptr && socket->m_pReceive != nullptr && !s_Table[i].accepted && !accepted[i]) {
      // The socket is busy while it receives: destroyed meanwhile, it goes now.
      if (socket->m_Type == kNetTypeTCP)
        socket->Receive(nullptr);
      else
        socket->ReceiveFrom(nullptr);
      if (socket->m_FreeLater) delete socket;
    }
  }
}

void Network_Shutdown() {
  for (int32_t i = 0; i < kNetTableSize; i++) {
    if (s_Table[i].inUse && s_Table[i].pServer != nullptr) Network_Destroy(i);
  }
  for (int32_t i = 0; i < kNetTableSize; i++) Network_Destroy(i);
  Dispatch_KeptMapFree(&s_EventMap);
}

void Network_RaiseConnection(int32_t type, int32_t serverId, int32_t socketId, int32_t port, const char* ip) {
  Network_RaiseEvent([&](int32_t map) {
    DS_Map_AddReal(map, "type", type);
    DS_Map_AddReal(map, "id", serverId);
    DS_Map_AddReal(map, "socket", socketId);
    DS_Map_AddReal(map, "port", port);
    DS_Map_AddString(map, "ip", ip);
  });
}

void Network_RaiseConnect(int32_t socketId, bool succeeded) {
  Network_RaiseEvent([&](int32_t map) {
    DS_Map_AddReal(map, "type", 4);
    DS_Map_AddReal(map, "socket", socketId);
    DS_Map_AddReal(map, "succeeded", succeeded ? 1 : 0);
  });
}

void Network_DeliverData(kvSocket* socket, const uint8_t* bytes, int32_t size) {
  if (g_CommandLine.networkDebug) Net_HexDump("RCV : ", bytes, size);
  if (socket->m_CopyCapacity < size) {
    MemoryManager::Resize(&socket->m_pCopy, uint32_t(size), __FILE__, __LINE__);
    socket->m_CopyCapacity = size;
  }
  if (size > 0) std::memcpy(socket->m_pCopy, bytes, size_t(size));
  const uint8_t* payload = socket->m_pCopy;
  int64_t length = size;
  uint32_t announced = 0;
  if (Net_ReadPacketHeader(payload, size, &announced)) {
    // The header's payload size, never past the bytes that arrived.
    payload += kNetPacketHeaderSize;
    const int64_t arrived = size - int64_t(kNetPacketHeaderSize);
    length = int64_t(announced) < arrived ? int64_t(announced) : arrived;
  }
  const int32_t buffer = Buffer_Create(int32_t(length), 0, 1);
  IBuffer* const b = Buffer_Get(buffer);
  if (b == nullptr) return;
  const BufferHold hold = Buffer_Hold(buffer);
  b->m_Lent = true;
  if (length > 0) std::memcpy(b->m_pData, payload, size_t(length));
  const int32_t id = socket->m_ID;
  char address[16];
  std::memcpy(address, socket->m_Address, sizeof address);
  const int32_t port = socket->m_Port;
  Network_RaiseEvent([&](int32_t map) {
    DS_Map_AddReal(map, "type", 3);
    DS_Map_AddReal(map, "id", id);
    DS_Map_AddReal(map, "buffer", buffer);
    DS_Map_AddReal(map, "size", double(length));
    DS_Map_AddString(map, "ip", address);
    DS_Map_AddReal(map, "port", port);
  });
  // Game code may have deleted the buffer and made its own with the id.
  Buffer_DeleteHeld(hold.id, hold.serial);
}
