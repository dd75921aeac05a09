/*
 * Wraps one IPv4 socket for the network table and for kvServer: opening, connecting with or
 * without the login handshake, sending, and cutting the received stream into packets. Create or
 * Connect supplies the handle, and Close sets it back to -1. Receive gathers bytes in m_pReceive
 * until Classify can tell a packet's size, then Deliver hands the whole packet to the owning
 * server or straight to game code. Deliveries and handshake waits can run events that close,
 * reconnect or destroy this same socket, so the handle, m_FreeLater and the m_Connection count are
 * tested again after them.
 */
#include "Files/Networking/Winsock/kvSocketM.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Networking/Networking_Handshake.h"
#include "Files/Networking/Networking_Main.h"
#include "Files/Networking/Winsock/kvServerM.h"
#include "Files/Base/CommandLine.h"
#include "Memory/MemoryManager.h"

// In milliseconds; it bounds both the wait inside Connect and the life of a pending connect.
int32_t g_NetConnectTimeout = 5000;
// When set, Connect returns 0 as soon as the attempt is under way, and CheckPendingConnect gives
// the outcome later.
bool g_NetNonBlockingConnect = false;

namespace {

// The code of the last name lookup, which Connect returns to its caller in place of -1 when a host
// cannot be resolved.
int32_t s_LastResolverError = 0;

// errno as the Winsock code the error texts are keyed by.
int32_t Net_WinsockCode(int e) {
  // EINPROGRESS shares 10035 with EWOULDBLOCK, and Connect relies on that to recognise an attempt
  // under way. An errno without a case is added to 10000, so EPIPE (32) gives 10032.
  switch (e) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case EWOULDBLOCK: return 10035;
    case EINPROGRESS: return 10035;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case EOPNOTSUPP: return 10045;
    case EADDRINUSE: return 10048;
    case ENETUNREACH: return 10051;
    case ECONNRESET: return 10054;
    case ENOTCONN: return 10057;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    default: return 10000 + e;
  }
}

bool Net_SetBlocking(int handle, bool blocking) {
  const int flags = fcntl(handle, F_GETFL, 0);
  if (flags < 0) return false;
  return fcntl(handle, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

// The 16-byte IPv4 address of a host, or false (the resolver's error kept).
bool Net_Resolve(const char* host, sockaddr_in* out) {
  std::memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  if (host == nullptr) return false;
  if (std::strcmp(host, "localhost") == 0) host = "127.0.0.1";
  // A dotted address is taken as it is, so only real names reach the resolver, which can block.
  // The port stays 0 here, and the callers that need one fill it in.
  if (inet_pton(AF_INET, host, &out->sin_addr) == 1) return true;
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  addrinfo* result = nullptr;
  s_LastResolverError = getaddrinfo(host, nullptr, &hints, &result);
  if (s_LastResolverError != 0 || result == nullptr) {
    // An empty result without an error is turned into one, so that Connect does not return 0 for a
    // host it never found.
    if (s_LastResolverError == 0) s_LastResolverError = EAI_NONAME;
    return false;
  }
  // The hints asked for AF_INET only, which is what allows this cast; the first address of the
  // list is used.
  out->sin_addr = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
  freeaddrinfo(result);
  return true;
}

void Net_AddressText(const in_addr& address, char* text) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&address.s_addr);
  std::snprintf(text, 16, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

// The words are stored in the machine's own byte order, as kvServer::OnClientData copies them out
// again.
void Net_PutWords(uint8_t* p, uint32_t a, uint32_t b, uint32_t c) {
  const uint32_t words[3] = {a, b, c};
  std::memcpy(p, words, 12);
}

// Waits up to ms for the handle to be readable or writable (or failed).
bool Net_WaitReady(int handle, int32_t ms) {
  pollfd entry = {handle, POLLIN | POLLOUT, 0};
  return Net_Poll(&entry, 1, int64_t(ms) * 1000) > 0;
}

// Waits up to ms for room to write on the handle (or for its failure).
bool Net_WaitWritable(int handle, int32_t ms) {
  pollfd entry = {handle, POLLOUT, 0};
  return Net_Poll(&entry, 1, int64_t(ms) * 1000) > 0;
}

bool Net_IsStream(int handle) {
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

// When the query itself fails its errno is returned, so 0 means that the socket was asked and had
// no error waiting.
int Net_PendingError(int handle) {
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

}  // namespace

// --- The layer ----------------------------------------------------------------------

void Net_StartWinsock() {}

// Returns the number of entries that reported something, 0 when the time is up and -1 on failure.
// It uses ppoll because poll counts in milliseconds: 100 microseconds become 0 s and 100000 ns,
// and 1500000 become 1 s and 500000000 ns.
int Net_Poll(pollfd* entries, int32_t count, int64_t microseconds) {
  // A negative time is refused (-1), as an invalid argument.
  const timespec wait = {time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
  return ppoll(entries, nfds_t(count), &wait, nullptr);
}

// Has to be called right after the failed call, before another one changes errno.
int32_t Net_LastError() { return Net_WinsockCode(errno); }

void Net_PrintError(int32_t code) {
  static const struct {
    int32_t code;
    const char* text;
  } kTexts[] = {
      {10004, "Error (WSAEINTR): interrupted system call\n"},
      {10009, "Error (WSAEBADF): bad file number\n"},
      {10013, "Error (WSAEACCES): permission denied\n"},
      {10014, "Error (WSAEFAULT): bad address\n"},
      {10022, "Error (WSAEINVAL): invalid argument\n"},
      {10024, "Error (WSAEMFILE): too many open files\n"},
      {10035, "Error (WSAEWOULDBLOCK): operation would block\n"},
      {10036, "Error (WSAEINPROGRESS): operation now in progress\n"},
      {10037, "Error (WSAEALREADY): operation already in progress\n"},
      {10038, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
      {10039, "Error (WSAEDESTADDRREQ): destination address required\n"},
      {10040, "Error (WSAEDESTADDRREQ): message too long\n"},
      {10041, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
      {10042, "Error (WSAEPROTOTYPE): bad protocol option / protocol not available\n"},
      {10043, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
      {10045, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
      {10060, "Error (WSAETIMEDOUT): Connection timed out.\n"},
      {10061, "Error (WSAECONNREFUSED): Connection refused.\n"},
      {10108, "Error (WSASERVICE_NOT_FOUND): (Winsock2)\n"},
  };
  // A code without an entry prints nothing, for example 10054, which a reset connection gives.
  for (const auto& entry : kTexts) {
    if (entry.code == code) DebugConsole->Output("%s", entry.text);
  }
}

// The caller owns the returned 16-byte block and frees it through MemoryManager; null means that
// the host was not resolved.
char* Net_ResolveText(const char* host) {
  sockaddr_in address;
  if (!Net_Resolve(host, &address)) return nullptr;
  char* text = static_cast<char*>(MemoryManager::Alloc(16, __FILE__, __LINE__, MemoryFill::Zero));
  Net_AddressText(address.sin_addr, text);
  return text;
}

// Prints 16 bytes a row, so 20 bytes give the rows 00000000 and 00000010. A full hex half takes 61
// characters of the line buffer, which is then used again for the text half.
void Net_HexDump(const char* prefix, const uint8_t* bytes, int32_t size) {
  DebugConsole->Output("%s", prefix);
  for (int32_t row = 0; row < size; row += 16) {
    char line[128];
    int n = std::snprintf(line, sizeof line, "%08x :: ", row);
    const int32_t end = row + 16 < size ? row + 16 : size;
    for (int32_t i = row; i < end; i++) n += std::snprintf(line + n, sizeof line - size_t(n), " %02x", bytes[i]);
    n += std::snprintf(line + n, sizeof line - size_t(n), "\t");
    DebugConsole->Output("%s", line);
    n = 0;
    for (int32_t i = row; i < end; i++) {
      const uint8_t c = bytes[i];
      const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      n += std::snprintf(line + n, sizeof line - size_t(n), " %c", plain ? c : '.');
    }
    DebugConsole->Output("%s\n", line);
  }
}

// --- kvSocket --------------------------------------------------------------------

void* kvSocket::operator new(std::size_t size) { return MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, MemoryFill::Zero); }
void kvSocket::operator delete(void* p) { MemoryManager::Free(p); }

// Takes over a handle that is already open, as kvServer::Accept does with a new client; the
// destructor closes it.
kvSocket::kvSocket(int handle, int32_t type, bool withBuffer) : m_Handle(handle), m_Type(type) {
  if (withBuffer) SetReceiveBuffer(4096);
}

kvSocket::kvSocket(int32_t type) : m_Type(type) {}

// Close deals with m_Handle only, so the broadcast handle is closed separately. Bytes still
// waiting in the send queue are dropped with it.
kvSocket::~kvSocket() {
  Close();
  if (m_BroadcastHandle >= 0) close(m_BroadcastHandle);
  MemoryManager::Free(m_pReceive);
  MemoryManager::Free(m_pCopy);
  MemoryManager::Free(m_pSendQueue);
  delete m_pPacketBuffer;
}

// Throws away whatever the old buffer held. GrowReceive is the one to use while received bytes are
// still needed.
void kvSocket::SetReceiveBuffer(int32_t capacity) {
  MemoryManager::Free(m_pReceive);
  m_pReceive = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(capacity), __FILE__, __LINE__, MemoryFill::Zero));
  m_ReceiveCapacity = capacity;
}

// Never shrinks the buffer. The resize may change m_pReceive, so a pointer into the buffer taken
// before the call must not be used after it.
void kvSocket::GrowReceive(int64_t capacity) {
  if (capacity <= m_ReceiveCapacity) return;
  MemoryManager::Resize(&m_pReceive, uint32_t(capacity), __FILE__, __LINE__);
  m_ReceiveCapacity = int32_t(capacity);
}

// A failure after the handle was opened leaves it open: the caller deletes the socket, as
// kvServer::Listen does, and the destructor closes it.
int32_t kvSocket::Create() {
  if (m_Type != kNetTypeTCP && m_Type != kNetTypeUDP) return -1;
  m_Handle = socket(AF_INET, m_Type == kNetTypeTCP ? SOCK_STREAM : SOCK_DGRAM, 0);
  if (m_Handle < 0) {
    m_Handle = -1;
    DebugConsole->Output("Error: Can't create socket\n");
    return -1;
  }
  if (m_Type == kNetTypeTCP) {
    const int on = 1;
    if (setsockopt(m_Handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
      DebugConsole->Output("Error (0x%8x): Could not set socket option\n", Net_LastError());
      return -1;
    }
    // With lingering off, close returns at once and the system still tries to send what is left in
    // its own queue.
    const linger off = {0, 0};
    if (setsockopt(m_Handle, SOL_SOCKET, SO_LINGER, &off, sizeof off) != 0) {
      DebugConsole->Output("Error (0x%08x): Could not set socket option\n", Net_LastError());
      return -1;
    }
    // A server restarted on its port must not wait out the old connections.
    setsockopt(m_Handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  }
  // A non-blocking listening socket lets accept return with an error, instead of holding up the
  // game, when a client reported by the poll has gone again.
  if (!Net_SetBlocking(m_Handle, false)) DebugConsole->Output("Error: Can't put socket into ASYNC mode\n");
  SetTimeouts(m_ReceiveTimeout, m_SendTimeout);
  return 0;
}

// The values are kept even without a handle, and Create and Connect apply them to the next one.
// 1500 ms become 1 s and 500000 microseconds.
int32_t kvSocket::SetTimeouts(int32_t receiveMs, int32_t sendMs) {
  m_ReceiveTimeout = receiveMs;
  m_SendTimeout = sendMs;
  if (m_Handle < 0) return 0;
  const timeval receive = {receiveMs / 1000, (receiveMs % 1000) * 1000};
  const timeval send = {sendMs / 1000, (sendMs % 1000) * 1000};
  int result = setsockopt(m_Handle, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive);
  if (result != 0) return result;
  return setsockopt(m_Handle, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send);
}

int32_t kvSocket::Bind(int32_t port, const char* host) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (host != nullptr && inet_pton(AF_INET, host, &address.sin_addr) != 1) {
    DebugConsole->Output("Error: Can't bind address %s\n", host);
    return -1;
  }
  address.sin_port = htons(uint16_t(port));
  if (bind(m_Handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    DebugConsole->Output("Error (0x%8x): Can't bind port\n", Net_LastError());
    return -1;
  }
  return 0;
}

int32_t kvSocket::Listen(int32_t backlog) {
  if (listen(m_Handle, backlog) != 0) {
    DebugConsole->Output("Error: Can't listen to socket\n");
    return -1;
  }
  return 0;
}

// The new handle belongs to the caller, and peer receives the client's address. A failure prints
// its text and returns a negative handle.
int kvSocket::Accept(sockaddr_in* peer) {
  socklen_t length = sizeof *peer;
  const int handle = accept(m_Handle, reinterpret_cast<sockaddr*>(peer), &length);
  if (handle < 0) Net_PrintError(Net_LastError());
  return handle;
}

// Returns 0, the resolver's code, or -1 after a console text. The host is resolved before Close,
// so a failed lookup leaves an existing connection as it was.
int32_t kvSocket::Connect(const char* host, int32_t port) {
  sockaddr_in address;
  if (!Net_Resolve(host, &address)) return s_LastResolverError;
  Close();
  // A new connection: its stream starts afresh, and a receive or a wait of
  // the old one under way stops.
  m_Connection++;
  m_Expected = m_Received = 0;
  m_ConnectPending = m_ConnectFailed = false;
  m_Port = port;
  Net_AddressText(address.sin_addr, m_Address);
  address.sin_port = htons(uint16_t(port));
  m_Handle = socket(AF_INET, SOCK_STREAM, 0);
  if (m_Handle < 0) {
    m_Handle = -1;
    DebugConsole->Output("Error: Can't create socket\n");
    return -1;
  }
  const int on = 1;
  setsockopt(m_Handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // The connected handle turns blocking: its send timeout bounds a send that
  // the peer does not read.
  SetTimeouts(m_ReceiveTimeout, m_SendTimeout);
  if (!Net_SetBlocking(m_Handle, false)) DebugConsole->Output("ioctlsocket failed with error: %ld\n", long(Net_LastError()));
  if (connect(m_Handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int32_t code = Net_LastError();
    // Here 10035 means that the connection is still being made, the normal answer of a
    // non-blocking connect.
    if (code != 10035) {
      DebugConsole->Output("Error (0x%8x): Could not set socket option\n", code);
      Close();
      return -1;
    }
  }
  // The result 0 only says that the attempt has started; the handle stays non-blocking on this
  // path.
  if (g_NetNonBlockingConnect) {
    m_ConnectPending = true;
    m_ConnectStart = Timing_Time();
    return 0;
  }
  if (!Net_WaitReady(m_Handle, g_NetConnectTimeout)) {
    DebugConsole->Output("Socket timeout connecting\n");
    Close();
    return -1;
  }
  // A refused connection also ends the wait above, so being ready is no proof of success: the
  // socket's pending error decides.
  const int error = Net_PendingError(m_Handle);
  if (error != 0) {
    Net_PrintError(Net_WinsockCode(error));
    Close();
    return -1;
  }
  Net_SetBlocking(m_Handle, true);
  m_Blocking = true;
  return 0;
}

// Returns 1 once connected, 0 once given up, and -1 while undecided or when no connect is pending.
// Both outcomes clear m_ConnectPending, so each is reported once.
int32_t kvSocket::CheckPendingConnect() {
  if (!m_ConnectPending) return -1;
  if (m_Handle >= 0 && !m_ConnectFailed) {
    if (Net_WaitWritable(m_Handle, 0)) {
      if (Net_PendingError(m_Handle) == 0) {
        m_ConnectPending = false;
        return 1;
      }
      // Reading the error clears it, and the socket stays writable: the
      // failure is kept, so that no later check takes it for a connection.
      m_ConnectFailed = true;
    }
  }
  // A failed connect is reported once the time is up.
  if ((Timing_Time() - m_ConnectStart) / 1000 > g_NetConnectTimeout) {
    // The elapsed time is cut to whole milliseconds and must exceed the limit: with 5000, an
    // elapsed 5000999 microseconds still waits and 5001000 ends the attempt.
    m_ConnectPending = false;
    Close();
    return 0;
  }
  return -1;
}

// The result 0 stands for nothing waiting, a closed handle and a failed query alike, so it does
// not tell whether the connection has ended.
int32_t kvSocket::Available() const {
  if (m_Handle < 0) return 0;
  int count = 0;
  if (ioctl(m_Handle, FIONREAD, &count) != 0) return 0;
  return count;
}

// Appends what arrives behind the *held bytes already in m_pReceive and returns how many were
// added, 0 when the time ran out. Once something has come, the first pass that finds no more
// returns it without using up the time.
int32_t kvSocket::Wait(int32_t ms, int32_t* held) {
  const int64_t end = Timing_Time() + int64_t(ms) * 1000;
  int32_t got = 0;
  // A socket closed meanwhile (destroyed by game code in an event that the
  // servers' poll raised) is waited on no more.
  while (Timing_Time() < end && m_Handle >= 0 && !m_FreeLater) {
    const int32_t available = Available();
    if (available > 0) {
      // The spare 16384 bytes save a resize for every small piece: 10 held and 100 available ask
      // for 16494.
      GrowReceive(int64_t(*held) + available + 16384);
      const ssize_t n = recv(m_Handle, m_pReceive + *held, size_t(available), MSG_DONTWAIT);
      if (n > 0) {
        *held += int32_t(n);
        got += int32_t(n);
        continue;
      }
    }
    if (got > 0) return got;
    // Nothing this pass: a server of this game may have to answer first.
    Network_PollServers();
    Timing_Sleep(1000);
  }
  return got;
}

// Waits until m_pReceive starts with the given block. The part held so far is compared in every
// pass, so with 5 bytes held those 5 must match and a wrong answer fails without waiting. Bytes
// behind the block are left in place and counted in *held. The caller provides the buffer.
bool kvSocket::WaitForBlock(const uint8_t* block, int32_t size, int32_t* held) {
  const int64_t end = Timing_Time() + int64_t(kNetHandshakeWait) * 1000;
  const uint32_t connection = m_Connection;
  for (;;) {
    // Wait polls the servers, whose events may have closed, destroyed or reconnected this socket;
    // then the bytes in the buffer no longer belong to this handshake.
    if (m_Handle < 0 || m_FreeLater || m_Connection != connection) return false;
    const int32_t compared = *held < size ? *held : size;
    if (std::memcmp(m_pReceive, block, size_t(compared)) != 0) return false;
    if (*held >= size) return true;
    // The deadline covers the whole block and is not renewed by a piece that arrives. Less than a
    // millisecond left counts as none.
    const int64_t left = (end - Timing_Time()) / 1000;
    if (left <= 0) return false;
    Wait(int32_t(left), held);
  }
}

// Connects, waits for the greeting, sends the login and waits for the reply. The hold keeps the
// object alive through those waits, since events raised in them may destroy it.
int32_t kvSocket::ConnectFramed(const char* host, int32_t port) {
  const BusyHold hold(this);
  const int32_t result = Connect(host, port);
  if (result != 0) return result;
  // Connect does not provide a buffer, and a socket built from its type alone has none yet.
  if (m_pReceive == nullptr) SetReceiveBuffer(4096);
  const uint32_t connection = m_Connection;
  // The greeting, which may come in pieces; nothing follows it before the login.
  int32_t held = 0;
  if (!WaitForBlock(reinterpret_cast<const uint8_t*>(kNetGreeting), kNetGreetingSize, &held) ||
      held != kNetGreetingSize)
    return FailHandshake(connection);
  uint8_t login[kNetLoginSize];
  Net_PutWords(login, kNetLoginWord0, kNetLoginWord1, uint32_t(kNetLoginSize));
  // The last four login bytes are zero; the server checks the block's full length but does not
  // compare them.
  std::memset(login + 12, 0, 4);
  if (SendRaw(login, kNetLoginSize) != kNetLoginSize) return FailHandshake(connection);
  held = 0;
  uint8_t reply[kNetReplySize];
  Net_PutWords(reply, kNetReplyWord0, kNetReplyWord1, uint32_t(kNetReplySize));
  if (!WaitForBlock(reply, kNetReplySize, &held)) return FailHandshake(connection);
  // What came behind the reply block is the start of the stream.
  m_Expected = 0;
  // With 20 bytes held and a 12-byte reply, the last 8 move to the front, where the next Receive
  // looks for a packet header.
  m_Received = held - kNetReplySize;
  if (m_Received > 0) std::memmove(m_pReceive, m_pReceive + kNetReplySize, size_t(m_Received));
  DebugConsole->Output("Socket Connected.\n");
  return 0;
}

int32_t kvSocket::FailHandshake(uint32_t connection) {
  // A connect made by an event during the waits owns the socket now.
  if (m_Connection != connection) return -1;
  // The half-read handshake is forgotten as well, or its bytes would be taken for the start of a
  // packet on the next connection.
  Close();
  m_Expected = m_Received = 0;
  return -1;
}

// Sets *sent to size when everything went out, to the smaller count when a later part failed, and
// to -1 when nothing did. If 600 of 1000 bytes went out before the failure, it is 600.
void kvSocket::SendAll(const uint8_t* data, int32_t size, int32_t* sent) {
  *sent = 0;
  if (m_Handle < 0) {
    *sent = -1;
    return;
  }
  // A non-blocking socket may take a large send in parts: wait for room.
  while (*sent < size) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error; without it, SIGPIPE would by
    // default end the process.
    const ssize_t n = send(m_Handle, data + *sent, size_t(size - *sent), m_Flags | MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Each wait gets the full send timeout again, so a peer that reads slowly but steadily can
        // hold this loop for longer than one timeout.
        if (Net_WaitWritable(m_Handle, m_SendTimeout)) continue;
      }
      if (*sent == 0) *sent = -1;
      return;
    }
    *sent += int32_t(n);
  }
}

// Returns the bytes sent with the header included, so a complete send gives more than size. An
// empty payload is valid and sends the header alone.
int32_t kvSocket::SendPacket(const uint8_t* data, int32_t size) {
  if (size < 0 || (size > 0 && data == nullptr)) return -1;
  if (g_CommandLine.networkDebug) Net_HexDump("WRI : ", data, size);
  const int64_t total = int64_t(size) + kNetPacketHeaderSize;
  // Header and payload are joined so that they leave in one send: with TCP_NODELAY set, a header
  // sent by itself could travel as its own segment. The copy buffer is kept between calls and only
  // grows.
  if (m_CopyCapacity < total) {
    MemoryManager::Resize(&m_pCopy, uint32_t(total), __FILE__, __LINE__);
    m_CopyCapacity = int32_t(total);
  }
  Net_WritePacketHeader(m_pCopy, uint32_t(size));
  if (size > 0) std::memcpy(m_pCopy + kNetPacketHeaderSize, data, size_t(size));
  int32_t sent;
  SendAll(m_pCopy, int32_t(total), &sent);
  return sent;
}

// Sends the bytes without a packet header, as the handshake blocks need.
int32_t kvSocket::SendRaw(const uint8_t* data, int32_t size) {
  if (size < 0 || (size > 0 && data == nullptr)) return -1;
  int32_t sent;
  SendAll(data, size, &sent);
  return sent;
}

// Sends what the socket takes without waiting and returns the bytes still queued, or -1 when the
// handle is closed or a send fails.
int32_t kvSocket::FlushQueued() {
  if (m_Handle < 0) return -1;
  while (m_SendQueued > 0) {
    const ssize_t n =
        send(m_Handle, m_pSendQueue + m_SendQueueStart, size_t(m_SendQueued), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
      return -1;
    }
    // The start moves forward instead of the bytes: with 1000 queued and 300 taken, the start is
    // at 300 and 700 remain.
    m_SendQueueStart += int32_t(n);
    m_SendQueued -= int32_t(n);
  }
  if (m_SendQueued == 0 && m_pSendQueue != nullptr) {
    // An emptied queue is given back: a large reply would keep its size.
    MemoryManager::Free(m_pSendQueue);
    m_pSendQueue = nullptr;
    m_SendQueueCapacity = 0;
    m_SendQueueStart = 0;
  }
  return m_SendQueued;
}

// Returns size when all of the data was sent or queued, otherwise -1. Older bytes are flushed
// first to keep the stream in order.
int32_t kvSocket::SendQueued(const uint8_t* data, int32_t size, int32_t mostQueued) {
  if (size < 0 || (size > 0 && data == nullptr) || FlushQueued() < 0) return -1;
  // Only what was waiting before this call is measured: with a limit of 1000, 900 waiting bytes
  // let a block of 5000 in, and 1001 refuse even a small one.
  if (m_SendQueued > mostQueued) return -1;
  int32_t sent = 0;
  // Sending directly is allowed only while the queue is empty, or the new bytes would overtake the
  // waiting ones.
  while (m_SendQueued == 0 && sent < size) {
    const ssize_t n = send(m_Handle, data + sent, size_t(size - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
      return -1;
    }
    sent += int32_t(n);
  }
  const int32_t rest = size - sent;
  if (rest > 0) {
    if (int64_t(m_SendQueued) + rest > INT32_MAX) return -1;
    // The waiting bytes move to the start only when the end is reached, so a
    // partial send never moves the whole queue.
    if (int64_t(m_SendQueueStart) + m_SendQueued + rest > m_SendQueueCapacity && m_SendQueueStart > 0) {
      // For example, with a capacity of 1000, the start at 600, 300 waiting and 200 to add, the
      // end would be 1100; after the move it is 500 and no resize is needed.
      std::memmove(m_pSendQueue, m_pSendQueue + m_SendQueueStart, size_t(m_SendQueued));
      m_SendQueueStart = 0;
    }
    if (m_SendQueued + rest > m_SendQueueCapacity) {
      // Grows to double or to what is needed, whichever is more: from 1000, a need of 1200 gives
      // 2000 and a need of 5000 gives 5000.
      const int64_t capacity = std::max<int64_t>(int64_t(m_SendQueued) + rest, int64_t(m_SendQueueCapacity) * 2);
      const int32_t grown = int32_t(std::min<int64_t>(capacity, INT32_MAX));
      MemoryManager::Resize(&m_pSendQueue, uint32_t(grown), __FILE__, __LINE__);
      m_SendQueueCapacity = grown;
    }
    std::memcpy(m_pSendQueue + m_SendQueueStart + m_SendQueued, data + sent, size_t(rest));
    m_SendQueued += rest;
  }
  return size;
}

// Returns the bytes sent with any header included, -2 when nothing could be sent and -3 when the
// datagram went out short.
int32_t kvSocket::SendTo(const char* host, int32_t port, const uint8_t* data, int32_t size, bool framed) {
  sockaddr_in address;
  if (!Net_Resolve(host, &address)) return -2;
  address.sin_port = htons(uint16_t(port));
  // Only a framed datagram carries the header within the largest IPv4 payload.
  const int32_t header = framed ? int32_t(kNetPacketHeaderSize) : 0;
  if (m_Handle < 0 || size < 0 || int64_t(size) + header > kNetMaxDatagram) return -2;
  const int32_t length = size + header;
  // The extra byte keeps the allocation from being zero bytes long when an empty datagram is sent
  // without a header.
  uint8_t* packet = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(length) + 1, __FILE__, __LINE__, MemoryFill::Uninitialised));
  if (framed) Net_WritePacketHeader(packet, uint32_t(size));
  if (size > 0) std::memcpy(packet + header, data, size_t(size));
  const ssize_t n = sendto(m_Handle, packet, size_t(length), m_Flags | MSG_NOSIGNAL,
                           reinterpret_cast<sockaddr*>(&address), sizeof address);
  MemoryManager::Free(packet);
  if (n < 0) return -2;
  return n < length ? -3 : int32_t(n);
}

// Returns 0 on success, not a byte count. The broadcast socket is opened at first use and kept
// until the destructor, apart from m_Handle, which may be a TCP connection.
int32_t kvSocket::Broadcast(int32_t port, const uint8_t* data, int32_t size) {
  if (m_BroadcastHandle < 0) {
    m_BroadcastHandle = socket(AF_INET, SOCK_DGRAM, 0);
    if (m_BroadcastHandle < 0) return -1;
    const int on = 1;
    // Without this option the system refuses to send to the broadcast address.
    setsockopt(m_BroadcastHandle, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  }
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  address.sin_port = htons(uint16_t(port));
  const ssize_t n = sendto(m_BroadcastHandle, data, size_t(size), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
                           sizeof address);
  if (n < 0) return -2;
  return n < size ? -3 : 0;
}

// With an owner the bytes pass through the server, which handles logins and debugger clients
// first; without one they go straight to game code.
void kvSocket::Deliver(kvServer* owner, const uint8_t* bytes, int32_t size) {
  if (owner != nullptr)
    owner->OnClientData(this, bytes, size);
  else
    Network_DeliverData(this, bytes, size);
}

// Call it when a poll has reported the handle: false then means that nothing could be read, which
// kvServer::PollTCP takes as the end of the connection. The hold puts off a destroy until the
// buffer is no longer in use.
bool kvSocket::Receive(kvServer* owner) {
  if (m_Handle < 0 || m_pReceive == nullptr) return false;
  const BusyHold hold(this);
  m_HoldReceive = false;
  return ReceiveAvailable(owner);
}

// Appends at most count bytes behind those held. MSG_DONTWAIT is needed because connected handles
// may be blocking.
bool kvSocket::ReadHeld(int64_t count) {
  const int32_t available = Available();
  if (available <= 0 || count <= 0) return false;
  if (count > available) count = available;
  GrowReceive(m_Received + count);
  const ssize_t n = recv(m_Handle, m_pReceive + m_Received, size_t(count), m_Flags | MSG_DONTWAIT);
  if (n <= 0) return false;
  m_Received += n;
  return true;
}

// Looks at the held bytes and returns the full size of the packet they start, 0 when more are
// needed to tell, -1 for an unframed stream, or kRefusedSize with the size in *announced. With
// nothing held the answer is 0.
int64_t kvSocket::Classify(bool login, int64_t* announced) const {
  const uint8_t* const bytes = m_pReceive;
  if (login) {
    // The login block: its 12 fixed bytes, then 4 more.
    uint8_t fixed[12];
    Net_PutWords(fixed, kNetLoginWord0, kNetLoginWord1, uint32_t(kNetLoginSize));
    // A mismatch makes the bytes count as unframed, so they are still delivered, and
    // kvServer::OnClientData then fails the login and drops the client.
    if (std::memcmp(bytes, fixed, size_t(m_Received < 12 ? m_Received : 12)) != 0) return -1;
    return m_Received < kNetLoginSize ? 0 : kNetLoginSize;
  }
  if (m_Received < int64_t(kNetPacketHeaderSize)) {
    // The start of a header is kept until the header is whole.
    uint8_t game[12], debugger[12];
    Net_WritePacketHeader(game, 0);
    Net_PutWords(debugger, kNetDebugMagic, kNetDebugWord, 0);
    // At most the first 8 bytes are compared, since the debugger header's third word is a size and
    // differs between packets. With 3 bytes held, only those 3 have to match.
    const size_t compared = size_t(m_Received < 8 ? m_Received : 8);
    const bool header = std::memcmp(bytes, game, compared) == 0 || std::memcmp(bytes, debugger, compared) == 0;
    return header ? 0 : -1;
  }
  uint32_t payload = 0;
  int64_t expected;
  if (Net_ReadPacketHeader(bytes, m_Received, &payload)) {
    // This header gives the payload alone, so its own size is added, in 64 bits so that a payload
    // near the 32-bit limit cannot wrap to a small number.
    expected = int64_t(payload) + kNetPacketHeaderSize;
  } else {
    uint32_t words[3];
    std::memcpy(words, bytes, 12);
    if (words[0] != kNetDebugMagic || words[1] != kNetDebugWord) return -1;
    // The debugger's size already includes its 12 header bytes. A smaller value could not cover
    // its own header and becomes 0, which is refused below.
    expected = words[2] < 12 ? 0 : int64_t(words[2]);
  }
  if (expected != 0 && expected <= kNetMaxPacketSize) return expected;
  *announced = expected;
  return kRefusedSize;
}

// Cuts the stream into packets and returns whether anything was read. m_Expected keeps its place
// between polls: 0 while the size is unknown, negative for unframed data, otherwise the full
// packet size.
bool kvSocket::ReceiveAvailable(kvServer* owner) {
  // m_pReceive holds m_Received bytes from the start of the packet or chunk
  // under way; each read takes only what completes it.
  bool any = false;
  for (;;) {
    if (m_Expected == 0) {
      // Only a server's side receives a login block; the connecting side finishes its handshake in
      // ConnectFramed.
      const bool login = owner != nullptr && m_State == kNetStateLogin;
      const int64_t need = login ? kNetLoginSize : kNetPacketHeaderSize;
      if (m_Received < need && ReadHeld(need - m_Received)) any = true;
      int64_t announced = 0;
      const int64_t expected = Classify(login, &announced);
      if (expected == 0) return any;  // the rest of the header comes later
      if (expected == kRefusedSize) {
        // A size no packet may have ends the connection.
        DebugConsole->Output("Error: packet size %lld refused\n", (long long)(announced));
        m_Expected = m_Received = 0;
        Close();
        return any;
      }
      m_Expected = expected;
      if (expected > 0) GrowReceive(expected);
    }
    if (m_Expected < 0) {
      // Unframed: everything available now, as one delivery.
      for (;;) {
        // A full buffer would leave no room to ask for and end the loop early, so it doubles
        // first, from 4096 to 8192 for example.
        if (m_Received >= m_ReceiveCapacity) GrowReceive(int64_t(m_ReceiveCapacity) * 2);
        if (!ReadHeld(m_ReceiveCapacity - m_Received)) break;
        any = true;
      }
      const int32_t size = int32_t(m_Received);
      // Cleared before the delivery, since its event may connect this socket again and set up a
      // new stream.
      m_Expected = m_Received = 0;
      Deliver(owner, m_pReceive, size);
      return any;
    }
    if (m_Received < m_Expected && ReadHeld(m_Expected - m_Received)) any = true;
    if (m_Received < m_Expected) return any;  // the rest comes in a later poll
    const int32_t size = int32_t(m_Expected);
    const uint32_t connection = m_Connection;
    // The state is brought up to date before the delivery, so that a Connect made in it is not
    // overwritten afterwards. With 130 bytes held and a packet of 100, 30 remain.
    m_Expected = 0;
    m_Received -= size;  // bytes already held behind this packet
    Deliver(owner, m_pReceive, size);
    // A connect made during the delivery started a new stream.
    if (m_Connection != connection) return any;
    // Done only now because the delivered packet lay at the front of the buffer until its handler
    // returned.
    if (m_Received > 0) std::memmove(m_pReceive, m_pReceive + size, size_t(m_Received));
    // Closed, destroyed, or given up by its server during the delivery:
    // nothing more from this poll.
    if (m_Handle < 0 || m_FreeLater || (owner != nullptr && owner->m_FreeLater)) return any;
    // Set during a delivery, this ends the pass after that packet; later ones stay for the next
    // call, and Receive clears the mark on entry.
    if (m_HoldReceive) {
      m_HoldReceive = false;
      return any;
    }
  }
}

// Delivers every waiting datagram in one call, each as its own piece, without looking for packet
// headers.
void kvSocket::ReceiveFrom(kvServer* owner) {
  const BusyHold hold(this);
  // A server destroyed by the event of one of its datagrams reads no more.
  while (m_Handle >= 0 && !m_FreeLater && (owner == nullptr || !owner->m_FreeLater)) {
    // The available count is the size of the next datagram, 0 for an empty
    // one as for none: the read itself tells whether one is waiting.
    const int32_t available = Available();
    while (m_pReceive == nullptr || available > m_ReceiveCapacity) GrowReceive(int64_t(m_ReceiveCapacity) + 32768);
    sockaddr_in from = {};
    socklen_t length = sizeof from;
    // The buffer was grown to the announced size first, because recvfrom cuts off whatever part of
    // a datagram does not fit.
    const ssize_t n = recvfrom(m_Handle, m_pReceive, size_t(m_ReceiveCapacity), m_Flags | MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) break;
    // A UDP socket that connected holds a TCP handle: there, nothing read is
    // the connection's end, not an empty datagram.
    if (n == 0 && Net_IsStream(m_Handle)) break;
    // The socket's address and port are those of the latest sender, so they hold only for the
    // delivery that follows.
    Net_AddressText(from.sin_addr, m_Address);
    m_Port = ntohs(from.sin_port);
    Deliver(owner, m_pReceive, int32_t(n));
  }
}

// For a TCP socket, counts the bytes in the system's send queue that the peer has not confirmed;
// those in m_pSendQueue are not included. A closed handle or failed query gives 0.
int32_t kvSocket::Unacknowledged() const {
  int pending = 0;
  if (m_Handle < 0 || ioctl(m_Handle, SIOCOUTQ, &pending) != 0 || pending < 0) return 0;
  return pending;
}

// May be called again at no cost, as the handle is -1 afterwards. Received bytes and connection
// state stay as they are, so callers that start a new stream reset them.
void kvSocket::Close() {
  if (m_Handle >= 0) {
    shutdown(m_Handle, SHUT_RDWR);
    close(m_Handle);
  }
  m_Handle = -1;
}
