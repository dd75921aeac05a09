// The network builtins: sockets and servers named by ids of the network
// table. Argument faults are run-time errors that are not fatal; network
// faults give negative results and console texts.
#include <cstring>

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_CheckArguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/Networking/Networking_Main.h"
#include "Files/Networking/Winsock/kvServerM.h"
#include "Files/Networking/Winsock/kvSocketM.h"

namespace {

// Given to each socket that network_create_socket makes; CreateServer sets no receive size.
constexpr int32_t kNetSocketReceiveSize = 65536;

// kinds: 'n' a number, 's' a string, one letter an argument.
bool CheckArgs(int argc, const RValue* arg, const char* kinds) {
  // Each handler calls CheckArgs before it touches a socket, so the first network builtin that
  // runs starts Winsock, even when its arguments turn out to be wrong.
  Net_StartWinsock();
  int list[8];
  const int n = static_cast<int>(std::strlen(kinds));
  // Any letter other than 'n' counts as a string, so "nsn" asks for a number, a string and a
  // number. The bound of 8 is the size of list; the longest text passed here has 5 letters.
  for (int i = 0; i < n && i < 8; i++) list[i] = kinds[i] == 'n' ? ARG_REAL : ARG_STRING;
  return Builtin_CheckArguments(argc, arg, list, n < 8 ? n : 8) != 0;
}

// The endpoint of a socket argument: the entry's socket, or its server's
// listening socket; null for an id out of range or not in use.
kvSocket* ArgSocket(const RValue* arg, int i) {
  NetSocketSlot* const slot = Network_Slot(Code_GetArgQuantity(arg, i));
  if (slot == nullptr) return nullptr;
  // The server is looked at first, so the send and timeout builtins accept a server's id and act
  // on its listening socket.
  if (slot->pServer != nullptr) return slot->pServer->m_pListen;
  return slot->pSocket;
}

// The first size bytes of a buffer, never past its end.
int32_t SendSize(const IBuffer* buffer, int32_t size) {
  // With a buffer of 100 bytes, a size of 250 becomes 100 and a size of -5 becomes 0. The buffer
  // is read without a null test, so callers must rule out null first.
  if (size < 0) return 0;
  return size > buffer->m_Size ? buffer->m_Size : size;
}

// Both server builtins end here and differ only in raw, which goes to the kvServer constructor.
// The result starts at -1, so each early return reports failure, and only a listening server
// replaces it with its id.
void CreateServer(RValue& Result, int argc, RValue* arg, bool raw) {
  Code_ReturnReal(Result, -1.0);
  if (!CheckArgs(argc, arg, "nnn")) return;
  const int32_t type = Code_GetArgQuantity(arg, 0), port = Code_GetArgQuantity(arg, 1), limit = Code_GetArgQuantity(arg, 2);
  // Both ends are allowed: 1 client and exactly kNetDefaultClientLimit clients pass. The test
  // comes before an entry is taken, so a refused call has nothing to give back.
  if (limit < 1 || limit > kNetDefaultClientLimit) {
    Code_RuntimeError("Illegal number of clients for server", false);
    return;
  }
  // The report does not end the call: an entry is still taken and Listen still gets this type, so
  // Listen's result decides the outcome.
  if (type == kNetTypeBluetooth) Code_RuntimeError("Error: Bluetooth not yet implemented", false);
  const int32_t id = Network_TakeSlot();
  if (id < 0) return;
  kvServer* server = new kvServer(raw);
  // Anything but 0 is a failure. The entry does not yet point to the server, so the server is
  // deleted here and the entry released; without that, each failed attempt would use up an id.
  if (server->Listen(type, port, limit, false) != 0) {
    delete server;
    Network_FreeSlot(id);
    return;
  }
  // The server learns its id before the table points to it, so whoever finds it through the table
  // sees the id already set.
  server->SetId(id);
  Network_Slot(id)->pServer = server;
  Code_ReturnReal(Result, id);
}

}  // namespace

void F_NETWORK_Create_Socket(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (!CheckArgs(argc, arg, "n")) return;
  const int32_t type = Code_GetArgQuantity(arg, 0);
  // Bluetooth is reported, and its socket, which never gets a handle, still
  // takes an entry.
  if (type == kNetTypeBluetooth) Code_RuntimeError("Error: Bluetooth not yet implemented", false);
  // Unknown types leave with -1 before an entry is taken.
  if (type != kNetTypeTCP && type != kNetTypeUDP && type != kNetTypeBluetooth) return;
  const int32_t id = Network_TakeSlot();
  if (id < 0) return;
  kvSocket* socket = new kvSocket(type);
  // The receive size is set before Create, which is called here for UDP alone. A TCP socket goes
  // into the table without that call and is connected later through its id.
  socket->SetReceiveBuffer(kNetSocketReceiveSize);
  socket->m_ID = id;
  if (type == kNetTypeUDP) socket->Create();
  Network_Slot(id)->pSocket = socket;
  Code_ReturnReal(Result, id);
}

void F_NETWORK_Create_Server(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  CreateServer(Result, argc, arg, false);
}

void F_NETWORK_Create_Server_Raw(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  CreateServer(Result, argc, arg, true);
}

void F_NETWORK_Connect(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "nsn")) return;
  NetSocketSlot* const slot = Network_Slot(Code_GetArgQuantity(arg, 0));
  // The entry's own socket is used instead of ArgSocket, so a server's id is turned away here.
  if (slot == nullptr || slot->pSocket == nullptr) return;
  // The handshake's waits poll the servers, whose events may destroy this
  // socket: it is then only closed, and freed here unless a delivery under
  // way still holds it.
  kvSocket* const socket = slot->pSocket;
  // The pointer was copied out of the entry first, and slot is not read after this call, because
  // the events that run meanwhile may have emptied the entry.
  int32_t result = socket->ConnectFramed(Code_GetArgString(arg, 1), Code_GetArgQuantity(arg, 2));
  if (socket->m_FreeLater) {
    // Whatever the handshake gave, -1 replaces it, since the id no longer names this socket. The
    // value is kept in a local so that nothing reads the socket after the delete.
    result = -1;
    if (!socket->m_Busy) delete socket;
  }
  Code_ReturnReal(Result, result);
}

// Calls Connect where network_connect calls ConnectFramed, and hands its result back unchanged.
void F_NETWORK_Connect_Raw(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "nsn")) return;
  NetSocketSlot* const slot = Network_Slot(Code_GetArgQuantity(arg, 0));
  if (slot == nullptr || slot->pSocket == nullptr) return;
  Code_ReturnReal(Result, slot->pSocket->Connect(Code_GetArgString(arg, 1), Code_GetArgQuantity(arg, 2)));
}

void F_NETWORK_Send_Packet(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (!CheckArgs(argc, arg, "nnn")) return;
  kvSocket* const socket = ArgSocket(arg, 0);
  const IBuffer* const buffer = Buffer_Get(Code_GetArgQuantity(arg, 1));
  if (socket == nullptr || buffer == nullptr) return;
  // The requested size is cut to the buffer's size, so a script may ask for more than the buffer
  // holds without reading past it.
  Code_ReturnReal(Result, socket->SendPacket(buffer->m_pData, SendSize(buffer, Code_GetArgQuantity(arg, 2))));
}

// Takes the same arguments as network_send_packet, but passes the bytes to SendRaw instead of
// SendPacket.
void F_NETWORK_Send_Raw(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (!CheckArgs(argc, arg, "nnn")) return;
  kvSocket* const socket = ArgSocket(arg, 0);
  const IBuffer* const buffer = Buffer_Get(Code_GetArgQuantity(arg, 1));
  if (socket == nullptr || buffer == nullptr) return;
  Code_ReturnReal(Result, socket->SendRaw(buffer->m_pData, SendSize(buffer, Code_GetArgQuantity(arg, 2))));
}

void F_NETWORK_Send_Broadcast(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "nnnn")) return;
  kvSocket* const socket = ArgSocket(arg, 0);
  const IBuffer* const buffer = Buffer_Get(Code_GetArgQuantity(arg, 2));
  // The buffer is tested before the socket, so a bad buffer is reported even when the socket is
  // bad too. A bad socket alone gives 0 with no report.
  if (buffer == nullptr) {
    Code_RuntimeError("Illegal Buffer ID", false);
    return;
  }
  if (socket == nullptr) return;
  const int32_t size = SendSize(buffer, Code_GetArgQuantity(arg, 3));
  const int32_t result = socket->Broadcast(Code_GetArgQuantity(arg, 1), buffer->m_pData, size);
  // Broadcast gives 0 on success, which becomes the number of bytes asked for after clamping.
  // Error codes always come out negative: with a size of 64, 0 gives 64, 5 gives -5 and -5 stays
  // -5.
  Code_ReturnReal(Result, result == 0 ? size : (result > 0 ? -result : result));
}

// Shared by both UDP builtins; framed is the only difference and goes straight to SendTo. The
// arguments are socket, host, port, buffer and size, so the buffer is argument 3 here and not 1 as
// in network_send_packet.
static void SendUDP(RValue& Result, int argc, RValue* arg, bool framed) {
  Code_ReturnReal(Result, -1.0);
  if (!CheckArgs(argc, arg, "nsnnn")) return;
  kvSocket* const socket = ArgSocket(arg, 0);
  const IBuffer* const buffer = Buffer_Get(Code_GetArgQuantity(arg, 3));
  if (socket == nullptr || buffer == nullptr) return;
  Code_ReturnReal(Result, socket->SendTo(Code_GetArgString(arg, 1), Code_GetArgQuantity(arg, 2), buffer->m_pData,
                                 SendSize(buffer, Code_GetArgQuantity(arg, 4)), framed));
}

void F_NETWORK_Send_UDP(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SendUDP(Result, argc, arg, true);
}

void F_NETWORK_Send_UDP_Raw(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  SendUDP(Result, argc, arg, false);
}

void F_NETWORK_Resolve(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Set before the check, so a call with wrong arguments keeps this result.
  Code_ReturnStringBlockOrNone(Result, nullptr);
  if (!CheckArgs(argc, arg, "s")) return;
  char* text = Net_ResolveText(Code_GetArgString(arg, 0));
  // A null text becomes an empty string. The text belongs to this function and is freed only after
  // Code_ReturnString has read it.
  Code_ReturnString(Result, text != nullptr ? text : "");
  MemoryManager::Free(text);
}

void F_NETWORK_Receive_Packet(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "nnn")) return;
  if (Buffer_Get(Code_GetArgQuantity(arg, 1)) == nullptr) Code_RuntimeError("Illegal Buffer ID", false);
}

// The result stays -1 whether or not an entry was destroyed, so a script cannot tell the cases
// apart.
void F_NETWORK_Destroy(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1.0);
  if (!CheckArgs(argc, arg, "n")) return;
  Network_Destroy(Code_GetArgQuantity(arg, 0));
}

void F_NETWORK_Set_Timeout(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "nnn")) return;
  kvSocket* const socket = ArgSocket(arg, 0);
  if (socket == nullptr) return;
  // For a server's id the two timeouts go to its listening socket.
  Code_ReturnReal(Result, socket->SetTimeouts(Code_GetArgQuantity(arg, 1), Code_GetArgQuantity(arg, 2)));
}

void F_NETWORK_Set_Config(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!CheckArgs(argc, arg, "nn")) return;
  switch (Code_GetArgQuantity(arg, 0)) {
    // Both settings are globals and not tied to a socket id. The result stays 0 when one is set.
    case 0: g_NetConnectTimeout = Code_GetArgQuantity(arg, 1); break;
    // The value must be above 0.5, so 1 turns it on while exactly 0.5 leaves it off.
    case 1: g_NetNonBlockingConnect = Code_GetArgReal(arg, 1) > 0.5; break;
    default:
      Code_RuntimeError("network_set_config : unknown parameter", false);
      Code_ReturnReal(Result, -1.0);
      break;
  }
}

namespace {

// The number in each row equals the length of the kinds text its handler gives to CheckArgs;
// change both together.
const BuiltinRecord kNetworkBuiltins[] = {
    {"network_create_socket", F_NETWORK_Create_Socket, 1},
    {"network_create_server", F_NETWORK_Create_Server, 3},
    {"network_create_server_raw", F_NETWORK_Create_Server_Raw, 3},
    {"network_connect", F_NETWORK_Connect, 3},
    {"network_connect_raw", F_NETWORK_Connect_Raw, 3},
    {"network_send_packet", F_NETWORK_Send_Packet, 3},
    {"network_send_raw", F_NETWORK_Send_Raw, 3},
    {"network_send_broadcast", F_NETWORK_Send_Broadcast, 4},
    {"network_send_udp", F_NETWORK_Send_UDP, 5},
    {"network_send_udp_raw", F_NETWORK_Send_UDP_Raw, 5},
    {"network_resolve", F_NETWORK_Resolve, 1},
    {"network_receive_packet", F_NETWORK_Receive_Packet, 3},
    {"network_destroy", F_NETWORK_Destroy, 1},
    {"network_set_timeout", F_NETWORK_Set_Timeout, 3},
    {"network_set_config", F_NETWORK_Set_Config, 2},
};

}  // namespace

// The network is shut down before the rows are added, so registering again does not carry over
// earlier sockets and servers.
void Function_Network_Register() {
  Network_Shutdown();
  Code_Function_AddTable(kNetworkBuiltins);
}
