// The machine's debugger support: the breakpoint table, the trap that stops at
// a breakpoint and then runs the covered instruction, and stepping by line.
#include "Compile_fixture.h"
#include "Files/Code/Code_LineTable.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/VM_Breakpoint.h"
#include "Files/Variable/Variable_Main.h"

using namespace compile_fixture;

namespace {

int g_Waits = 0;
int32_t g_StoppedAt = -1;
int CountWait() {
  ++g_Waits;
  if (g_VMState.pCurrentContext != nullptr) g_StoppedAt = g_VMState.pCurrentContext->position;
  return 0;
}

class BreakpointTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpWorld(); }
  void SetUp() override {
    g_fCodeUseVM = true;
    Variable_InitGlobals();
    VM_Init();
    VM_Breakpoint_Init();
    g_Waits = 0;
    g_StoppedAt = -1;
    g_VMDebugHooks = VMDebugHooks{true, nullptr, CountWait};
  }
  void TearDown() override {
    VM_Breakpoint_RestoreAll();
    VM_Breakpoint_Clear();
    g_VMDebugHooks = VMDebugHooks{false, nullptr, nullptr};
    VM_Breakpoint_Init();
    VM_ForgetVerified();
  }
};

// The start of every instruction of a unit.
std::vector<int32_t> InstructionStarts(const VMBuffer* code) {
  std::vector<int32_t> starts;
  for (int32_t at = 0; at < code->m_size;) {
    starts.push_back(at);
    uint32_t word;
    std::memcpy(&word, code->m_pData + at, 4);
    at += 4 + (VM_HasOperand(VM_Opcode(word)) ? g_VMOperandSizes[VM_FirstType(word)] : 0);
  }
  return starts;
}

TEST_F(BreakpointTest, TheTableHoldsEachAddressOnceAndAtMost255) {
  static uint8_t words[4 * 300];
  VM_Breakpoint_Add(words);
  VM_Breakpoint_Add(words);
  EXPECT_EQ(g_VMBreakpointCount, 1);
  for (int i = 1; i < 256; ++i) VM_Breakpoint_Add(words + 4 * i);
  EXPECT_EQ(g_VMBreakpointCount, 255);  // the 256th is dropped
  EXPECT_EQ(g_VMBreakpoints[255].pAddress, nullptr);
  VM_Breakpoint_Remove(words + 4 * 7);
  VM_Breakpoint_Add(words + 4 * 299);
  EXPECT_EQ(g_VMBreakpoints[7].pAddress, words + 4 * 299);

  // Inserted words cover the instructions; restoring gives them back.
  std::memcpy(words, "\x01\x02\x03\x04", 4);
  VM_Breakpoint_Clear();
  VM_Breakpoint_Add(words);
  VM_Breakpoint_InsertAll();
  uint32_t word;
  std::memcpy(&word, words, 4);
  EXPECT_EQ(word, kVMBreakpointWord);
  EXPECT_EQ(VM_Breakpoint_WordAt(words), 0x04030201u);
  VM_Breakpoint_RestoreAll();
  EXPECT_EQ(std::memcmp(words, "\x01\x02\x03\x04", 4), 0);
}

TEST_F(BreakpointTest, ABreakpointOnAnyInstructionStopsOnceAndChangesNothing) {
  TextCode t("var a, s; a = 1.5; s = \"x\"; a += 2; if (a > 3) { s += \"y\"; } if (s == \"xy\") { return a * 10; } return -1;");
  ASSERT_EQ(t.code.Compile("test"), 1) << LastError();
  VMBuffer* const code = t.code.m_pVMInstructions;
  ASSERT_NE(code, nullptr);
  const std::vector<uint8_t> original(code->m_pData, code->m_pData + code->m_size);
  std::vector<int32_t> unreached;
  for (const int32_t at : InstructionStarts(code)) {
    g_Waits = 0;
    VM_Breakpoint_Add(code->m_pData + at);
    VM_Breakpoint_InsertAll();
    RValue result{};
    EXPECT_EQ(Code_Execute(nullptr, nullptr, &t.code, &result), 1);
    ASSERT_EQ(RValue_Kind(&result), VALUE_REAL) << "breakpoint at " << at;
    EXPECT_EQ(result.val, 35.0) << "breakpoint at " << at;
    RValue_Free(&result);
    // Only the tail after the first return is never reached.
    if (g_Waits == 0) {
      unreached.push_back(at);
    } else {
      EXPECT_TRUE(unreached.empty()) << "breakpoint at " << at;
      EXPECT_EQ(g_StoppedAt, at);
    }
    EXPECT_LE(g_Waits, 1) << "breakpoint at " << at;
    VM_Breakpoint_RestoreAll();
    VM_Breakpoint_Clear();
    EXPECT_EQ(std::vector<uint8_t>(code->m_pData, code->m_pData + code->m_size), original);
  }
  EXPECT_LE(unreached.size(), 4u);
}

TEST_F(BreakpointTest, StepIntoStopsAtTheNextLineAndEndsTheStep) {
  const char* const text = "a = 1;\nb = 2;\nc = 3;";
  TextCode t(std::string("var a, b, c; ") + text);
  ASSERT_EQ(t.code.Compile("test"), 1) << LastError();
  VMBuffer* const code = t.code.m_pVMInstructions;
  const std::vector<int32_t> starts = InstructionStarts(code);
  ASSERT_GE(starts.size(), 6u);
  // Instructions before the fourth are on line 1, the rest on line 2.
  VMDebugEntry entries[2] = {{0, 0}, {starts[3], 7}};
  VMBuffer lines(reinterpret_cast<uint8_t*>(entries), int32_t(sizeof entries), false);
  g_VMState.step = VMStepState{0, 1, text, 0};
  VM_Execute("test", nullptr, nullptr, code, nullptr, &lines, text);
  EXPECT_EQ(g_Waits, 1);
  // The test reads the line after the fetched word.
  EXPECT_EQ(g_StoppedAt, starts[2]);
  EXPECT_EQ(g_VMState.step.mode, -1);

  // A break request stops at the first instruction.
  g_Waits = 0;
  g_VMState.breakRequest = 1;
  VM_Execute("test", nullptr, nullptr, code, nullptr, &lines, text);
  EXPECT_EQ(g_Waits, 1);
  EXPECT_EQ(g_StoppedAt, 0);
  EXPECT_EQ(g_VMState.breakRequest, 0);
}

// A loop's step and its jump back run as one operation; a step into the
// jump's line still stops at the jump.
TEST_F(BreakpointTest, StepIntoStopsAtALoopsJumpBack) {
  const char* const text = "i += 1;\n}";
  TextCode t("var i; i = 0; while (i < 3) { i += 1; } return i;");
  ASSERT_EQ(t.code.Compile("test"), 1) << LastError();
  VMBuffer* const code = t.code.m_pVMInstructions;
  int32_t jumpAt = -1;
  for (const int32_t at : InstructionStarts(code)) {
    uint32_t word;
    std::memcpy(&word, code->m_pData + at, 4);
    if (VM_Opcode(word) == eVM_B) jumpAt = at;
  }
  ASSERT_GE(jumpAt, 0);
  // The step reads the line after the fetched word: the jump's is line 2.
  VMDebugEntry entries[2] = {{0, 0}, {jumpAt + 4, 8}};
  VMBuffer lines(reinterpret_cast<uint8_t*>(entries), int32_t(sizeof entries), false);
  g_VMState.step = VMStepState{0, 1, text, 0};
  RValue result{};
  VM_Execute("test", nullptr, nullptr, code, &result, &lines, text);
  EXPECT_EQ(result.val, 3);
  EXPECT_EQ(g_Waits, 1);
  EXPECT_EQ(g_StoppedAt, jumpAt);
}

}  // namespace
