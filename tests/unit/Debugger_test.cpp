// The debugger link's packets and replies, its output capture, and the
// profiler's tree, driven without a socket: replies are read back from the
// packet buffer they are built in.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CorpusReplay_fixture.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Debug/Debug_Write.h"
#include "Files/Profiler/Profiler.h"
#include "Files/Support/DS/DS_List.h"
#include "Files/Support/DS/Support_Data_Structures.h"
#include "Files/Networking/Networking_Handshake.h"
#include "Files/Code/Variable_Main.h"
#include "Compile_fixture.h"
#include "Files/Code/Code_VM.h"
#include "fuzz/DebugPacket_driver.h"

namespace {

std::vector<uint8_t> Request(uint32_t command, const std::vector<uint32_t>& words) {
  std::vector<uint32_t> all = {kNetDebugMagic, kNetDebugWord, uint32_t(16 + 4 * words.size()), command};
  all.insert(all.end(), words.begin(), words.end());
  std::vector<uint8_t> bytes(all.size() * 4);
  std::memcpy(bytes.data(), all.data(), bytes.size());
  return bytes;
}

// The reply words the packet buffer holds after the request.
struct Reply {
  std::vector<uint32_t> words;
  int32_t size = 0;
  explicit Reply(const std::vector<uint8_t>& request) {
    IBuffer* const packet = new Buffer_Standard(131072, 1, 1);
    ProcessDebugPacket(nullptr, packet, request.data(), int32_t(request.size()));
    while (Debug_ServeBatch()) {
    }
    size = packet->m_Cursor;
    if (packet->m_Cursor >= 12) {
      words.assign((size_t(packet->m_Cursor) + 4) / 4, 0);  // a zero word past the end
      std::memcpy(words.data(), packet->m_pData, size_t(packet->m_Cursor));
    }
    delete packet;
  }
};

TEST(DebugRange, FiftyItemsAtMostAndAllOnlyWhenFew) {
  const struct {
    int32_t size, start, count, startAfter;
  } cases[] = {{60, -1, 0, 0}, {60, 20, 40, 20}, {60, 0, 50, 0}, {30, -1, 30, 0}, {60, 70, 0, 70}};
  for (const auto& c : cases) {
    int32_t start = c.start;
    EXPECT_EQ(Debug_RangeCount(c.size, &start), c.count) << c.size << " from " << c.start;
    EXPECT_EQ(start, c.startAfter);
  }
}

TEST(DebugPackets, StepStateAndUnknownCommands) {
  EXPECT_EQ(Reply(Request(14, {})).words, (std::vector<uint32_t>{kNetDebugMagic, 16, 14, 0xFFFFFFFFu, 0}));
  EXPECT_TRUE(Reply(Request(5, {})).words.empty());
  EXPECT_TRUE(Reply(Request(99, {})).words.empty());
}

TEST(DebugPackets, ABufferPagePastTheEndSendsTheLastPage) {
  const int32_t id = Buffer_Create(3000, 1, 1);
  const Reply reply(Request(15, {1, uint32_t(id), 5}));
  ASSERT_GE(reply.words.size(), 11u);
  // count, id, size, type, alignment, cursor, offset, length
  EXPECT_EQ(reply.words[3], 1u);
  EXPECT_EQ(reply.words[5], 3000u);
  EXPECT_EQ(reply.words[9], 2048u);
  EXPECT_EQ(reply.words[10], 952u);
  EXPECT_EQ(reply.size, 44 + 952);
  // A buffer that does not exist.
  EXPECT_EQ(Reply(Request(15, {1, 77, 0})).words[5], 0xFFFFFFFFu);
  Buffer_DeleteAll();
}

TEST(DebugPackets, ArrayRowsFollowTheFirstRow) {
  Variable_InitGlobals();
  RValue item{};
  RValue_SetReal(&item, 1.0);
  RValue array{};
  RValue_SetIndexed(&array, &item, 24 * ARRAY_INDEX_ROW_SIZE);  // 25 rows
  Variable_SetGlobal(100000, ARRAY_INDEX_NO_INDEX, &array);
  RValue_Free(&array);
  RValue held{};
  ASSERT_EQ(Variable_GetGlobal(100000, ARRAY_INDEX_NO_INDEX, &held), 1);
  const uint64_t ident = reinterpret_cast<uintptr_t>(held.pArray);
  RValue_Free(&held);
  auto rowsSent = [&](int32_t first, uint64_t which) {
    const Reply reply(Request(11, {1, uint32_t(which), uint32_t(which >> 32), uint32_t(first)}));
    // count, u64 array, rows, first, sent
    return std::vector<uint32_t>(reply.words.begin() + 6, reply.words.begin() + 9);
  };
  EXPECT_EQ(rowsSent(-1, ident), (std::vector<uint32_t>{25, 0, 0}));
  EXPECT_EQ(rowsSent(20, ident), (std::vector<uint32_t>{25, 20, 5}));
  // An address the game does not hold is no array.
  EXPECT_EQ(rowsSent(0, ident + 16), (std::vector<uint32_t>{0, 0, 0}));
  // An array that only a list holds: one row of three.
  RValue inner{};
  RValue_SetIndexed(&inner, &item, 2);
  CDS_List* const list = new CDS_List();
  list->Add(&inner);
  RValue_Free(&inner);
  const int32_t listIndex = g_DS.lists.Store(list);
  EXPECT_EQ(rowsSent(-1, reinterpret_cast<uintptr_t>(list->m_pItems[0].pArray)), (std::vector<uint32_t>{1, 0, 1}));
  delete g_DS.lists.Detach(listIndex);
  Variable_Free();
}

TEST(DebugPackets, ALargeReplyDoublesItsBuffer) {
  // 200 pages of 1024 bytes: the reply passes the packet buffer's 131072
  // bytes and the buffer doubles, rather than growing to the exact size of
  // every field written.
  const int32_t id = Buffer_Create(3000, 1, 1);
  std::vector<uint32_t> words = {200};
  for (int k = 0; k < 200; ++k) words.insert(words.end(), {uint32_t(id), 0});
  const std::vector<uint8_t> request = Request(15, words);
  IBuffer* const packet = new Buffer_Standard(131072, 1, 1);
  ProcessDebugPacket(nullptr, packet, request.data(), int32_t(request.size()));
  EXPECT_EQ(packet->m_Cursor, 16 + 200 * (28 + 1024));
  EXPECT_EQ(packet->m_Size, 262144);
  delete packet;
  Buffer_DeleteAll();
}

TEST(DebugPackets, AReplyStopsAtItsBound) {
  // 40000 pages of 1024 bytes would make 42 MB: the reply holds the pages
  // that fit within 32 MB, whole, and its count says how many.
  const int32_t id = Buffer_Create(3000, 1, 1);
  const uint32_t count = 40000, entry = 28 + 1024, most = 32 * 1024 * 1024;
  std::vector<uint32_t> words = {count};
  for (uint32_t k = 0; k < count; ++k) words.insert(words.end(), {uint32_t(id), 0});
  const Reply reply(Request(15, words));
  const uint32_t whole = (most - 16) / entry;
  ASSERT_EQ(reply.size, int32_t(16 + whole * entry));
  EXPECT_EQ(reply.words[3], whole);
  EXPECT_EQ(reply.words[4 + (whole - 1) * (entry / 4) + 1], 3000u);  // the last whole page
  Buffer_DeleteAll();
}

TEST(DebugPackets, ABatchAnswersInOneReply) {
  // Commands 1 and 10, then their fields: echo and flags, flags.
  const Reply reply(Request(18, {2, 1, 10, 77, 0, 0}));
  ASSERT_GE(reply.words.size(), 8u);
  EXPECT_EQ(reply.words[2], 18u);
  EXPECT_EQ(reply.words[1], uint32_t(reply.size));
  EXPECT_EQ(reply.words[3], 2u);
  EXPECT_EQ(reply.words[4], 1u);   // the update's command
  EXPECT_EQ(reply.words[6], 77u);  // its echo after the paused flag
}

TEST(DebugPackets, CountsBeyondTheRequestReadNothing) {
  // 0xFFFFFFFD (-3, a missing number) is never a count.
  EXPECT_EQ(Reply(Request(12, {0xFFFFFFFDu})).words[3], 0u);
  EXPECT_EQ(Reply(Request(7, {1000})).words[3], 0u);
}

TEST(DebugOutput, TextsPastTheCaptureAreDroppedWhole) {
  const std::string piece(10000, 'x');
  for (int k = 0; k < 4; ++k) Debug_AppendOutput(piece.c_str());  // the fourth does not fit
  Debug_AppendOutput("end");
  IBuffer* const reply = new Buffer_Standard(64, 1, 1);
  Debug_WriteOutput(reply);
  uint32_t length = 0;
  std::memcpy(&length, reply->m_pData, 4);
  EXPECT_EQ(length, 30000u + 3 + 1);
  reply->Seek(0, 0);
  Debug_WriteOutput(reply);
  std::memcpy(&length, reply->m_pData, 4);
  EXPECT_EQ(length, 1u);  // emptied: the next update starts empty
  delete reply;
}

TEST(DebugProfiler, ABuiltinUnderTwoScriptsIsTwoNodes) {
  EXPECT_STREQ(Profiler_OSName(7), "WindowsPhone");
  EXPECT_STREQ(Profiler_OSName(16), "?");
  Profiler_Init(nullptr, 0, true);
  Profiler_Enable(true);
  Profiler_BeginFrame();
  for (int script = 0; script < 2; ++script) {
    Profiler_Begin(1, script);
    Profiler_Begin(0, 5);
    Profiler_End();
    Profiler_End();
  }
  Profiler_EndFrame();
  // A suspended frame counts nothing.
  Profiler_Suspend(true);
  Profiler_BeginFrame();
  Profiler_Begin(1, 3);
  Profiler_End();
  Profiler_EndFrame();
  Profiler_Suspend(false);

  IBuffer* const reply = new Buffer_Standard(64, 1, 1);
  BufferWriteStream stream(reply);
  Profiler_WriteDebugData(&stream);
  std::vector<uint32_t> words(size_t(reply->m_Cursor) / 4);
  std::memcpy(words.data(), reply->m_pData, words.size() * 4);
  ASSERT_GE(words.size(), 5u);
  EXPECT_EQ(words[0], 1u);  // one frame
  EXPECT_EQ(words[4], 5u);  // root, two scripts, the builtin under each
  // Node ids: index + kind * 100000.
  EXPECT_EQ(words[5 + 5 * 1], 100000u);
  EXPECT_EQ(words[5 + 5 * 2], 5u);
  EXPECT_EQ(words[5 + 5 * 3], 100001u);
  EXPECT_EQ(words[5 + 5 * 4], 5u);
  delete reply;
  Profiler_Free();
}

// Command 9 for one expression: id, text, code, no fixups, no strings.
std::vector<uint32_t> Evaluate(const std::vector<uint8_t>& code, const std::vector<uint32_t>& stringFixups = {}) {
  std::vector<uint32_t> words = {1, 42, 0, uint32_t(code.size())};
  std::vector<uint32_t> codeWords((code.size() + 3) / 4);
  std::memcpy(codeWords.data(), code.data(), code.size());
  words.insert(words.end(), codeWords.begin(), codeWords.end());
  words.insert(words.end(), {0, 0, 0, uint32_t(stringFixups.size())});
  words.insert(words.end(), stringFixups.begin(), stringFixups.end());
  return Reply(Request(9, words)).words;
}

TEST(DebugEvaluate, CheckedCodeRunsAndAnythingElseIsUnableToEvaluate) {
  compile_fixture::SetUpWorld();
  Variable_InitGlobals();
  VM_Init();
  compile_fixture::TextCode text("global.debug_gv * 2", true);
  ASSERT_EQ(text.code.Compile("watch test"), 1) << compile_fixture::LastError();
  RValue value{};
  RValue_SetReal(&value, 21.0);
  Variable_SetGlobal(Code_Variable_FindExisting("debug_gv"), ARRAY_INDEX_NO_INDEX, &value);
  const VMBuffer* const bytecode = text.code.m_pVMInstructions;
  ASSERT_NE(bytecode, nullptr);
  const std::vector<uint8_t> code(bytecode->m_pData, bytecode->m_pData + bytecode->m_size);

  std::vector<uint32_t> reply = Evaluate(code);
  ASSERT_GE(reply.size(), 8u);
  EXPECT_EQ(reply[4], 42u);  // the expression's id
  EXPECT_EQ(reply[5], VALUE_REAL);
  double result = 0;
  std::memcpy(&result, &reply[6], 8);
  EXPECT_EQ(result, 42.0);

  auto unable = [](const std::vector<uint32_t>& r) {
    return r.size() >= 7 && r[5] == VALUE_STRING &&
           std::string(reinterpret_cast<const char*>(&r[7])) == "Unable to evaluate";
  };
  // A fixup outside the code, code that is no whole instructions, and code
  // the machine's check refuses.
  EXPECT_TRUE(unable(Evaluate(code, {uint32_t(code.size()) + 8})));
  EXPECT_TRUE(unable(Evaluate({1, 2, 3})));
  EXPECT_TRUE(unable(Evaluate({0, 0, 0, 0x55, 0, 0, 0, 0x66})));
  Variable_Free();
}

// The packet fuzzing corpus replayed under the sanitizers.
TEST(DebugCorpus, PacketsStayInsideTheirBytes) {
  EXPECT_GT(corpus_replay::ForEachInput("DebugPacket", DebugPacketFuzz_Run), 0);
}

}  // namespace
