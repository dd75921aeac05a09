/*
 * Tests the kvSocket networking code over a real local socket pair: one end belongs to the socket
 * under test, the other is driven by the test as its peer. Frame builds the wire bytes, Send
 * writes them into the pair, Receive takes them in, and Deliveries counts the dumps in the
 * captured console. That text accumulates within a test, so the tests compare running totals.
 * Others call the header reader directly, resolve host names, try a refused connect and replay the
 * receiver's corpus.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CorpusReplay_fixture.h"
#include "ConsoleCapture_fixture.h"
#include "Files/Networking/Networking_Handshake.h"
#include "Files/Startup/Runner_Main.h"
#include "Memory/MemoryManager.h"
#include "fuzz/NetReceive_driver.h"

namespace {

// Builds three 32-bit words in host byte order (magic, word, payload size) and appends the
// payload. A size of 0xFFFFFFFF stands for the payload's real length, so the largest false size a
// test can announce is 0xFFFFFFFE.
std::vector<uint8_t> Frame(const std::string& payload, uint32_t magic = kNetPacketMagic, uint32_t word = 12,
                           uint32_t size = 0xFFFFFFFFu) {
  const uint32_t words[3] = {magic, word, size == 0xFFFFFFFFu ? uint32_t(payload.size()) : size};
  std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(words), reinterpret_cast<const uint8_t*>(words) + 12);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// The search resumes one character after each match, so overlapping matches count too.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// One end of a socket pair read by a kvSocket, the other written by the test;
// deliveries show as the network-debug dumps ("RCV : ") on the console.
class NetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    socket = new kvSocket(ends[0], kNetTypeTCP, true);
    console_capture::CaptureConsole();
    g_CommandLine.networkDebug = true;
  }
  // networkDebug is global, so it is switched off again for later tests. Only ends[1] is closed
  // here, as ends[0] was handed to the kvSocket.
  void TearDown() override {
    g_CommandLine.networkDebug = false;
    console_capture::ReleaseConsole();
    delete socket;
    close(ends[1]);
    Network_Shutdown();
    Buffer_DeleteAll();
  }
  void Send(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  size_t Deliveries() const { return Count(console_capture::ConsoleText(), "RCV : "); }

  int ends[2] = {-1, -1};
  kvSocket* socket = nullptr;
};

TEST_F(NetworkTest, SendPacketPutsTheFrameBeforeThePayload) {
  // 15 is the 12 header bytes plus 3 of payload. The expected DE C0 AD DE is 0xDEADC0DE with its
  // low byte first.
  EXPECT_EQ(socket->SendPacket(reinterpret_cast<const uint8_t*>("abc"), 3), 15);
  uint8_t got[32];
  ASSERT_EQ(read(ends[1], got, sizeof got), 15);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 15),
            (std::vector<uint8_t>{0xDE, 0xC0, 0xAD, 0xDE, 0x0C, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));
}

TEST(NetworkPacketHeader, ReadOnlyFromAWholeGameHeader) {
  struct Case {
    std::vector<uint8_t> bytes;
    int64_t size;
    bool read;
    uint32_t payload;
  };
  const std::vector<uint8_t> framed = Frame("abc");
  const Case cases[] = {
      {framed, 15, true, 3},
      {framed, 12, true, 3},  // the payload announced need not have arrived
      {framed, 11, false, 0},
      {Frame("", kNetPacketMagic, 12, 0xFFFFFFFFu - 1), 12, true, 0xFFFFFFFFu - 1},
      {Frame("abc", kNetPacketMagic, 16), 15, false, 0},
      {Frame("abc", kNetDebugMagic, kNetDebugWord), 15, false, 0},
  };
  for (const Case& c : cases) {
    // Starts at 0 so the cases without a readable header also check that no size was stored.
    uint32_t payload = 0;
    EXPECT_EQ(Net_ReadPacketHeader(c.bytes.data(), c.size, &payload), c.read) << c.size;
    EXPECT_EQ(payload, c.payload) << c.size;
  }
}

TEST_F(NetworkTest, SendQueueIsGivenBackOnceEmptied) {
  // More than the pair holds: the rest waits in the queue until the other
  // end reads; the emptied queue then holds no memory.
  const std::vector<uint8_t> big(4 * 1024 * 1024, 7);
  // The full 4 MiB is reported as taken although part of it is still queued.
  ASSERT_EQ(socket->SendQueued(big.data(), int32_t(big.size()), INT32_MAX), int32_t(big.size()));
  ASSERT_GT(socket->m_SendQueued, 0);
  EXPECT_GE(socket->m_SendQueueCapacity, socket->m_SendQueued);
  std::vector<uint8_t> sink(65536);
  size_t got = 0;
  // Each read makes room in the pair and FlushQueued refills it from the queue. Without the flush,
  // read would block once the pair ran dry with bytes still queued.
  while (got < big.size()) {
    const ssize_t n = read(ends[1], sink.data(), sink.size());
    ASSERT_GT(n, 0);
    got += size_t(n);
    ASSERT_GE(socket->FlushQueued(), 0);
  }
  EXPECT_EQ(socket->m_SendQueued, 0);
  EXPECT_EQ(socket->m_SendQueueCapacity, 0);
  EXPECT_EQ(socket->m_pSendQueue, nullptr);
}

TEST_F(NetworkTest, FramedPacketInPiecesIsDeliveredOnceWhole) {
  // The frame is 12 + 11 = 23 bytes. The cuts at 14 and 18 both fall inside the payload, leaving 9
  // and then 5 bytes to come.
  const std::vector<uint8_t> packet = Frame("hello there");
  Send(std::vector<uint8_t>(packet.begin(), packet.begin() + 14));
  EXPECT_TRUE(socket->Receive(nullptr));
  Send(std::vector<uint8_t>(packet.begin() + 14, packet.begin() + 18));
  socket->Receive(nullptr);
  EXPECT_EQ(Deliveries(), 0u);
  Send(std::vector<uint8_t>(packet.begin() + 18, packet.end()));
  socket->Receive(nullptr);
  EXPECT_EQ(Deliveries(), 1u);
  // Two packets in one write, then unframed bytes: three deliveries.
  std::vector<uint8_t> two = Frame("one");
  const std::vector<uint8_t> second = Frame(std::string(9000, 'x'));
  two.insert(two.end(), second.begin(), second.end());
  Send(two);
  socket->Receive(nullptr);
  EXPECT_EQ(Deliveries(), 3u);
  Send(std::vector<uint8_t>{'r', 'a', 'w'});
  socket->Receive(nullptr);
  EXPECT_EQ(Deliveries(), 4u);
  // The second frame takes 12 + 9000 = 9012 bytes, and the receive buffer must have grown to hold
  // it whole.
  EXPECT_EQ(socket->m_ReceiveCapacity >= 9012, true);
}

TEST_F(NetworkTest, HeaderCutAnywhereIsKeptUntilWhole) {
  const std::vector<uint8_t> packet = Frame("0123456789");
  size_t delivered = 0;
  // Two pieces cut at every place, header included: one delivery each.
  for (size_t cut = 1; cut < packet.size(); cut++) {
    Send(std::vector<uint8_t>(packet.begin(), packet.begin() + long(cut)));
    socket->Receive(nullptr);
    EXPECT_EQ(Deliveries(), delivered) << "cut at " << cut;
    Send(std::vector<uint8_t>(packet.begin() + long(cut), packet.end()));
    socket->Receive(nullptr);
    EXPECT_EQ(Deliveries(), ++delivered) << "cut at " << cut;
  }
  // The same 22 bytes again, one per Receive, must add just one delivery in total.
  for (uint8_t byte : packet) {
    Send({byte});
    socket->Receive(nullptr);
  }
  EXPECT_EQ(Deliveries(), ++delivered);
  // Bytes that stop looking like a header are delivered as they came.
  Send({0xDE, 0xC0});
  socket->Receive(nullptr);
  // DE C0 could still begin the magic, so both bytes are held back.
  EXPECT_EQ(Deliveries(), delivered);
  Send({'z'});
  socket->Receive(nullptr);
  EXPECT_EQ(Deliveries(), ++delivered);
  // The z is 0x7a: the held bytes and the new one must show up together in a single dump.
  EXPECT_EQ(Count(console_capture::ConsoleText(), " de c0 7a\t"), 1u);
}

TEST_F(NetworkTest, HeadersOfImpossibleSizesCloseTheConnection) {
  const std::vector<uint8_t> cases[] = {
      Frame("", kNetPacketMagic, 12, uint32_t(kNetMaxPacketSize)),
      Frame("", kNetDebugMagic, kNetDebugWord, 11),
  };
  for (const std::vector<uint8_t>& header : cases) {
    // Each header needs a fresh pair, because the one before it ended with its connection closed.
    SetUp();
    Send(header);
    socket->Receive(nullptr);
    EXPECT_EQ(socket->m_Handle, -1);
    EXPECT_EQ(Deliveries(), 0u);
    TearDown();
  }
  // The loop has already deleted its last socket; this gives the fixture's own TearDown a live one
  // instead of the same pointer again.
  SetUp();
}

TEST(NetworkResolve, NamesAndAFailedConnect) {
  char* local = Net_ResolveText("localhost");
  char* dotted = Net_ResolveText("10.1.2.3");
  EXPECT_STREQ(local, "127.0.0.1");
  EXPECT_STREQ(dotted, "10.1.2.3");
  MemoryManager::Free(local);
  MemoryManager::Free(dotted);
  // A port nobody listens on: a free port taken and let go again.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // sin_port is still 0, so the system picks a free port, which getsockname then reads back.
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  close(probe);
  kvSocket client(kNetTypeTCP);
  // sin_port is in network byte order, hence ntohs.
  EXPECT_EQ(client.Connect("127.0.0.1", ntohs(address.sin_port)), -1);
  EXPECT_EQ(client.m_Handle, -1);
}

// The receiver's fuzzing corpus replayed under the sanitizers.
TEST(NetworkCorpus, ReceiverStaysInsideItsBuffers) {
  // A result of 0 fails, so a replay that returns 0 does not pass unnoticed.
  EXPECT_GT(corpus_replay::ForEachInput("NetReceive", NetReceiveFuzz_Run), 0);
}

}  // namespace
