// The receiver fuzz input: bytes that arrive on a TCP connection in pieces.
// The first byte picks the piece length (its low 6 bits) and, with its top
// bit, a server's client that owes its login block; each piece is written to
// one end of a socket pair and the other end's receiver runs once,
// delivering packets and chunks to game code as the network poll does, or to
// the server. Shared by the fuzz target and the test that replays its corpus.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Networking/Networking_Main.h"
#include "Files/Networking/Winsock/kvServerM.h"
#include "Files/Networking/Winsock/kvSocketM.h"

inline void NetReceiveFuzz_Run(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const size_t piece = 1 + data[0] % 64;
  kvServer* const server = (data[0] & 0x80) != 0 ? new kvServer(false) : nullptr;
  data++;
  size--;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
    delete server;
    return;
  }
  kvSocket* receiver = new kvSocket(ends[0], kNetTypeTCP, true);
  if (server != nullptr) receiver->m_State = kNetStateLogin;
  // A refused login closes the socket and leaves it to be freed here.
  for (size_t at = 0; at < size && receiver->m_Handle >= 0; at += piece) {
    const size_t n = size - at < piece ? size - at : piece;
    if (write(ends[1], data + at, n) != ssize_t(n)) break;
    receiver->Receive(server);
  }
  delete receiver;
  delete server;
  close(ends[1]);
  Network_Shutdown();
  Buffer_DeleteAll();
}
