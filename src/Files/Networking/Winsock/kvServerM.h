// kvServer: a listening endpoint that accepts TCP clients (or receives UDP
// datagrams) on a port, admits them through the login handshake, receives
// their data and reports connections and disconnections. Polled on the game
// thread once per step, and while a client of the same game waits for a
// handshake.
#pragma once

#include <cstdint>

class kvSocket;

constexpr int32_t kNetMaxClients = 128;
constexpr int32_t kNetDefaultClientLimit = 118;
constexpr int32_t kNetServerReceiveSize = 65536;
constexpr int32_t kNetPacketBufferSize = 131072;

class kvServer {
 public:
  static void* operator new(std::size_t size);
  static void operator delete(void* p);

  explicit kvServer(bool raw);
  ~kvServer();
  kvServer(const kvServer&) = delete;
  kvServer& operator=(const kvServer&) = delete;

  // 0, or -1 after the console text (the listening socket freed).
  int32_t Listen(int32_t type, int32_t port, int32_t clientLimit, bool debugger);
  void SetId(int32_t id);
  void Poll();
  // 1 when the socket was a client of this server (taken out of the set).
  int32_t RemoveClient(kvSocket* socket);
  // A client's bytes, from the receiver.
  void OnClientData(kvSocket* client, const uint8_t* bytes, int32_t size);

  kvSocket* m_pListen = nullptr;
  kvSocket* m_Clients[kNetMaxClients] = {};  // slot 0: the listening socket
  uint8_t* m_pReceive = nullptr;
  int32_t m_ReceiveCapacity = 0;
  int32_t m_ID = -1;
  bool m_Raw = false;
  int32_t m_Type = 0;
  int32_t m_ClientLimit = kNetDefaultClientLimit;
  int32_t m_ClientCount = 0;
  // The address the server listens on ("a.b.c.d"); null: every address.
  const char* m_pBindAddress = nullptr;
  // As for sockets: a destroy during the server's own poll is finished after it.
  bool m_Busy = false;
  bool m_FreeLater = false;

 private:
  void PollTCP();
  void PollUDP();
  void Accept();
  void Drop(kvSocket* client, bool raiseDisconnect);
};
