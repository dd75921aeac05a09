// The words both ends of a framed connection agree on: the frame of a game
// packet, the debugger's frame, the server's greeting, the client's login
// block and the server's reply block, and the refusal a full server sends.
// One place for the game's sockets and servers and for the debugger link.
#pragma once

#include <cstdint>
#include <cstring>

// A game packet: magic, header size 12, payload size; the payload follows.
constexpr uint32_t kNetPacketMagic = 0xDEADC0DEu;
constexpr uint32_t kNetPacketHeaderSize = 12;

// Writes the header of a game packet with a payload of the size.
inline void Net_WritePacketHeader(uint8_t* header, uint32_t payload) {
  const uint32_t words[3] = {kNetPacketMagic, kNetPacketHeaderSize, payload};
  std::memcpy(header, words, kNetPacketHeaderSize);
}

// Whether the size bytes start with a whole game packet header; the payload
// size it announces then goes to *payload.
inline bool Net_ReadPacketHeader(const uint8_t* bytes, int64_t size, uint32_t* payload) {
  if (size < int64_t(kNetPacketHeaderSize)) return false;
  uint32_t words[3];
  std::memcpy(words, bytes, kNetPacketHeaderSize);
  if (words[0] != kNetPacketMagic || words[1] != kNetPacketHeaderSize) return false;
  *payload = words[2];
  return true;
}
// A debugger packet: magic, 44, the packet's total size with its header.
constexpr uint32_t kNetDebugMagic = 0xBE11C0DEu;
constexpr uint32_t kNetDebugWord = 44;

// The greeting: 17 characters and the NUL, 18 bytes on the wire.
constexpr char kNetGreeting[] = "TQ:SERVER:HELLO:1";
constexpr int32_t kNetGreetingSize = 18;
static_assert(sizeof(kNetGreeting) == kNetGreetingSize, "17 characters and a NUL");

// The login block (16 bytes: the two words, then 16) and the reply block (12
// bytes: the two words, then 12). Neither starts like a frame.
constexpr uint32_t kNetLoginWord0 = 0x54514C47u;  // "GLQT"
constexpr uint32_t kNetLoginWord1 = 0x00010001u;
constexpr uint32_t kNetReplyWord0 = 0x54515259u;  // "YRQT"
constexpr uint32_t kNetReplyWord1 = 0x00010001u;
constexpr int32_t kNetLoginSize = 16;
constexpr int32_t kNetReplySize = 12;

// How long a connecting client waits for the greeting, and for the reply.
constexpr int32_t kNetHandshakeWait = 5000;

// What a server that is full sends before it closes the connection.
constexpr char kNetRefusal[] = "TQ:BYE";
constexpr int32_t kNetRefusalSize = 6;

// The largest packet a header may announce; past it the connection closes.
constexpr int64_t kNetMaxPacketSize = 64 * 1024 * 1024;

// The largest payload of one IPv4 datagram: 65535 less the IP and UDP headers.
constexpr int64_t kNetMaxDatagram = 65507;
