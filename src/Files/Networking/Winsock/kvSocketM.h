// kvSocket: one network endpoint (TCP or UDP) over the system's sockets, with
// its receive buffers, the state of a partly received packet, the peer's
// address and the connection handshake. Sockets are non-blocking; reads take
// only what the system reports as available. Game thread only.
#pragma once

#include <cstdint>

class IBuffer;
class kvServer;
struct pollfd;
struct sockaddr_in;

constexpr int32_t kNetTypeTCP = 0;
constexpr int32_t kNetTypeUDP = 1;
constexpr int32_t kNetTypeBluetooth = 2;

// Socket states.
constexpr int32_t kNetStateNew = 0;
constexpr int32_t kNetStateLogin = 1;  // a server's client that owes the login block
constexpr int32_t kNetStateConnected = 2;
constexpr int32_t kNetStateClosed = 3;

// The settings of network_set_config.
extern int32_t g_NetConnectTimeout;  // milliseconds, 5000 at start
extern bool g_NetNonBlockingConnect;

// Starts the socket layer once per run (nothing to do on this system).
void Net_StartWinsock();
// Waits up to the time (microseconds, 0 to look only) for the events asked of
// the handles, whatever their numbers (a negative handle is skipped): the
// count of handles with events reported, 0 when the time is up, -1 on an error.
int Net_Poll(pollfd* entries, int32_t count, int64_t microseconds);
// The Winsock code of the last failed call (errno mapped; EINPROGRESS as
// 10035), and its console text (codes without a text print nothing).
int32_t Net_LastError();
void Net_PrintError(int32_t code);
// "%d.%d.%d.%d" of the host ("localhost" is 127.0.0.1), a new memory-manager
// text, or null when it does not resolve.
char* Net_ResolveText(const char* host);
// The console's hex dump of bytes, after the prefix.
void Net_HexDump(const char* prefix, const uint8_t* bytes, int32_t size);

class kvSocket {
 public:
  static void* operator new(std::size_t size);
  static void operator delete(void* p);

  // An accepted connection; withBuffer: a 4096-byte receive buffer.
  kvSocket(int handle, int32_t type, bool withBuffer);
  // An empty socket of the type (no handle yet).
  explicit kvSocket(int32_t type);
  ~kvSocket();
  kvSocket(const kvSocket&) = delete;
  kvSocket& operator=(const kvSocket&) = delete;

  // The handle for a server's socket: 0, or -1 after the console text.
  int32_t Create();
  // A receive buffer of the capacity (the socket's own, kept for its life).
  void SetReceiveBuffer(int32_t capacity);
  int32_t SetTimeouts(int32_t receiveMs, int32_t sendMs);
  // address: "a.b.c.d", or null for every address of the machine.
  int32_t Bind(int32_t port, const char* address = nullptr);
  int32_t Listen(int32_t backlog);
  int Accept(sockaddr_in* peer);

  // The plain connect: 0, -1 or the resolver's error.
  int32_t Connect(const char* host, int32_t port);
  // The connect with the server's greeting and the login: 0 or -1. The
  // socket is busy during the waits, whose server polls may raise events that
  // destroy it: it is then only closed, and the caller frees it once no
  // longer busy. The greeting and the reply may come in any pieces; bytes
  // behind the reply are kept as the start of the stream.
  int32_t ConnectFramed(const char* host, int32_t port);
  // Pending non-blocking connect: 1 done, 0 failed, -1 still waiting.
  int32_t CheckPendingConnect();

  int32_t SendPacket(const uint8_t* data, int32_t size);
  int32_t SendRaw(const uint8_t* data, int32_t size);
  int32_t SendTo(const char* host, int32_t port, const uint8_t* data, int32_t size, bool framed);
  int32_t Broadcast(int32_t port, const uint8_t* data, int32_t size);

  // TCP: reads what is available, delivering whole packets and chunks to the
  // owner (a server) or to game code; whether anything was read. A header or
  // a server's login block is kept in part until it is whole, however its
  // bytes come. A header that announces a size no packet may have closes the
  // socket (handle -1).
  bool Receive(kvServer* owner);
  // UDP: every available datagram, delivered to the owner or game code.
  void ReceiveFrom(kvServer* owner);
  // Bytes the system holds for reading (0 on an error).
  int32_t Available() const;

  // Sends without ever waiting: what the system does not take now is queued
  // behind what is queued already and goes out with later flushes. The bytes
  // taken or queued; -1, with nothing queued, when the queue already held
  // more than mostQueued bytes (the peer does not read) or the socket failed.
  int32_t SendQueued(const uint8_t* data, int32_t size, int32_t mostQueued);
  // Sends what the queue holds, without waiting: the bytes still queued, or
  // -1 when the socket failed.
  int32_t FlushQueued();

  void Close();
  // Bytes the system still holds for sending that the peer has not
  // acknowledged (0 on an error).
  int32_t Unacknowledged() const;

  int m_Handle = -1;
  int m_BroadcastHandle = -1;
  int32_t m_Type = kNetTypeTCP;
  int32_t m_Flags = 0;
  int32_t m_State = kNetStateNew;
  bool m_Debugger = false;
  bool m_ConnectPending = false;
  bool m_ConnectFailed = false;  // the pending connect's error was seen
  int64_t m_ConnectStart = 0;
  IBuffer* m_pPacketBuffer = nullptr;
  uint8_t* m_pReceive = nullptr;
  int32_t m_ReceiveCapacity = 0;
  uint8_t* m_pCopy = nullptr;
  int32_t m_CopyCapacity = 0;
  int32_t m_ID = -1;
  char m_Address[16] = {};
  int32_t m_Port = 0;
  int32_t m_ReceiveTimeout = 120;
  int32_t m_SendTimeout = 120;
  int64_t m_Expected = 0;  // 0 idle, > 0 a framed packet's total, -1 unframed
  int64_t m_Received = 0;  // bytes held in m_pReceive from the packet's start
  // Counts the connects: a receive or a handshake wait under way stops when
  // the socket connects again meanwhile.
  uint32_t m_Connection = 0;
  // Set while the socket delivers data or waits for a handshake (only
  // through BusyHold): a destroy meanwhile only closes it and asks whoever
  // holds it to free it afterwards.
  bool m_Busy = false;
  bool m_FreeLater = false;
  // Set by the owner while it handles a packet: the receive under way
  // delivers nothing more; the rest waits in the system for the next poll.
  bool m_HoldReceive = false;
  // The bytes SendQueued could not send yet (memory-manager block, given
  // back once emptied): the m_SendQueued bytes from m_SendQueueStart on.
  uint8_t* m_pSendQueue = nullptr;
  int32_t m_SendQueueStart = 0;
  int32_t m_SendQueued = 0;
  int32_t m_SendQueueCapacity = 0;

 private:
  // Keeps the socket busy for its life, and leaves the flag as it found it:
  // holds nest, and only the outermost one's end makes the socket free again.
  class BusyHold {
   public:
    explicit BusyHold(kvSocket* socket) : m_pSocket(socket), m_Was(socket->m_Busy) { socket->m_Busy = true; }
    ~BusyHold() { m_pSocket->m_Busy = m_Was; }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

   private:
    kvSocket* m_pSocket;
    bool m_Was;
  };

  // Reads into the receive buffer after what it holds until time is up or
  // something arrived, polling the servers between passes; the bytes read.
  int32_t Wait(int32_t ms, int32_t* held);
  // Waits, for the handshake's time at most, until the bytes held are the
  // whole block (true) or differ from it, or the socket closed (false).
  bool WaitForBlock(const uint8_t* block, int32_t size, int32_t* held);
  // Closes the socket after a failed handshake: -1.
  int32_t FailHandshake(uint32_t connection);
  // Reads up to count bytes behind those held, of what is available: false
  // when nothing was read.
  bool ReadHeld(int64_t count);
  // What the held bytes make of the next packet: 0 not yet known (the start
  // of a header or of the login block), its whole size, -1 unframed bytes, or
  // kRefusedSize (the size the header announced then goes to *announced).
  static constexpr int64_t kRefusedSize = -2;
  int64_t Classify(bool login, int64_t* announced) const;
  void GrowReceive(int64_t capacity);
  bool ReceiveAvailable(kvServer* owner);
  void Deliver(kvServer* owner, const uint8_t* bytes, int32_t size);
  void SendAll(const uint8_t* data, int32_t size, int32_t* sent);
  bool m_Blocking = false;
};
