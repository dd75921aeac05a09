/*
 * Checks where console text ends up: the host sink, the debugger sink, the trace sink or the
 * internal buffer. The sinks, the buffer and the two output flags are process-wide, so the fixture
 * sets them all before a test and puts them back after it. A test writes through a console object
 * or Console_PrintMessage, then reads the capture vectors. One vector entry stands for one sink
 * call, so the tests pin down how text is split as well as what it says.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Base/Console.h"

namespace {

std::vector<std::string> g_Host;
std::vector<std::string> g_Debugger;
// Copies the text into a string, so an entry stays valid whatever happens to the pointer after the
// sink returns.
void CaptureHost(const char* text) { g_Host.emplace_back(text); }
void CaptureDebugger(const char* text) { g_Debugger.emplace_back(text); }

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Host.clear();
    g_Debugger.clear();
    // Drops text an earlier test may have left buffered; it would shift the lengths checked below.
    Console_ResetBuffer();
    Console_SetHostSink(CaptureHost);
    Console_SetDebugSink(CaptureDebugger);
    g_HostDebugOutput = true;
    g_DebuggerLinkActive = false;
  }
  void TearDown() override {
    Console_ResetBuffer();
    Console_SetHostSink(nullptr);
    Console_SetDebugSink(nullptr);
    g_HostDebugOutput = false;
    g_DebuggerLinkActive = false;
  }
};

TEST_F(ConsoleTest, PrintMessageCarriesPrefixAsOneText) {
  Console_PrintMessage("abc");
  ASSERT_EQ(g_Host.size(), 1u);
  EXPECT_EQ(g_Host[0], "Tessarine: abc\n");
}

TEST_F(ConsoleTest, LongMessageIsCutTo2047Bytes) {
  const std::string long_text(3000, 'x');
  DebugConsole->Output("%s", long_text.c_str());
  ASSERT_EQ(g_Host.size(), 1u);
  EXPECT_EQ(g_Host[0], std::string(2047, 'x'));
}

TEST_F(ConsoleTest, BufferingKeepsWhatFitsAndDropsTheRest) {
  EXPECT_EQ(DebugConsole->StartBuffering(), 1);
  const std::string chunk(2000, 'a');
  // Each chunk stays under the 2047-byte cut, so none is shortened and the sum is exact: 8 * 2000
  // + 383 = 16383.
  for (int i = 0; i < 8; ++i) DebugConsole->Output("%s", chunk.c_str());  // 16000
  DebugConsole->Output("%s", std::string(383, 'b').c_str());              // 16383
  EXPECT_EQ(Console_BufferedLength(), 16383);
  DebugConsole->Output("c");  // would need 16385 bytes: dropped
  EXPECT_EQ(Console_BufferedLength(), 16383);
  DebugConsole->Output("%s", "");  // empty: never added
  EXPECT_TRUE(g_Host.empty());
  // The flush hands over all 16383 bytes in one sink call, so the cut for a single message does
  // not apply to it. It also ends buffering.
  static_cast<TConsole*>(DebugConsole)->FlushBuffer();
  ASSERT_EQ(g_Host.size(), 1u);
  EXPECT_EQ(g_Host[0].size(), 16383u);
  EXPECT_EQ(Console_BufferedLength(), 0);
  EXPECT_FALSE(Console_IsBuffering());
}

TEST_F(ConsoleTest, EmptyTextStillReachesHost) {
  DebugConsole->Output("%s", "");
  ASSERT_EQ(g_Host.size(), 1u);
  EXPECT_EQ(g_Host[0], "");
}

TEST_F(ConsoleTest, FlushWithoutHostOutputKeepsText) {
  g_HostDebugOutput = false;
  DebugConsole->StartBuffering();
  DebugConsole->Output("kept");
  static_cast<TConsole*>(DebugConsole)->FlushBuffer();
  EXPECT_TRUE(g_Host.empty());
  // The four bytes of "kept" stay in the buffer although buffering has ended; the reset in
  // TearDown discards them.
  EXPECT_EQ(Console_BufferedLength(), 4);
  EXPECT_FALSE(Console_IsBuffering());
}

TEST_F(ConsoleTest, DebuggerGetsEverythingWhileLinked) {
  g_HostDebugOutput = false;
  g_DebuggerLinkActive = true;
  ErrorConsole->Output("one");
  DebugConsole->Output("two");
  EXPECT_TRUE(g_Host.empty());
  EXPECT_EQ(g_Debugger, (std::vector<std::string>{"one", "two"}));
}

// A host that set a trace sink gets the runner's trace (DebugConsole) there,
// and errors and messages for the player on the host sink; the debugger link
// still gets both.
TEST_F(ConsoleTest, TraceGoesToTheTraceSinkAndMessagesToTheHost) {
  // Static because a lambda passed as a plain function pointer cannot capture a local; cleared
  // next because it outlives a repeated run.
  static std::vector<std::string> trace;
  trace.clear();
  Console_SetTraceSink([](const char* text) { trace.emplace_back(text); });
  g_DebuggerLinkActive = true;
  DebugConsole->Output("step");
  ErrorConsole->Output("error");
  Console_PrintMessage("shown");
  // The fixture does not reset the trace sink, so the test must. With it gone, trace text goes to
  // the host again, as "plain" shows.
  Console_SetTraceSink(nullptr);
  DebugConsole->Output("plain");
  EXPECT_EQ(trace, (std::vector<std::string>{"step"}));
  EXPECT_EQ(g_Host, (std::vector<std::string>{"error", "Tessarine: shown\n", "plain"}));
  EXPECT_EQ(g_Debugger, (std::vector<std::string>{"step", "error", "Tessarine: shown\n", "plain"}));
}

}  // namespace
