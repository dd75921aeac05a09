// The machine's debugger support: the breakpoint table, the trap that stops at
// a breakpoint and then runs the covered instruction, stepping by line, and
// the disassembler.
#include "Compile_fixture.h"
#include "ConsoleCapture_fixture.h"
#include "Files/Code/Code_LineTable.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/VM_Breakpoint.h"
#include "Files/Code/Variable_Main.h"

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
    g_Code.useVM = true;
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
  EXPECT_EQ(g_VMBreakpoints.count, 1);
  for (int i = 1; i < 256; ++i) VM_Breakpoint_Add(words + 4 * i);
  EXPECT_EQ(g_VMBreakpoints.count, 255);  // the 256th is dropped
  EXPECT_EQ(g_VMBreakpoints.slots[255].pAddress, nullptr);
  VM_Breakpoint_Remove(words + 4 * 7);
  VM_Breakpoint_Add(words + 4 * 299);
  EXPECT_EQ(g_VMBreakpoints.slots[7].pAddress, words + 4 * 299);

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

// A unit that goes: its breakpoints leave the table with their words
// written back and are named on the console; those of other bytes, and all of
// them while another unit runs the same bytes, stay. A step begun in the unit
// forgets its text, one begun elsewhere keeps its own.
TEST_F(BreakpointTest, AUnitThatGoesTakesItsBreakpointsAndItsStepsText) {
  static uint8_t unit[16] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
  static uint8_t other[4] = {9, 0, 0, 0};
  static const char text[] = "a = 1;", elsewhere[] = "b = 2;";
  VM_Breakpoint_Add(unit + 4);
  VM_Breakpoint_Add(unit + 12);
  VM_Breakpoint_Add(other);
  VM_Breakpoint_InsertAll();
  g_VMState.step = VMStepState{1, 3, text, 0};
  console_capture::CaptureConsole();

  VM_Breakpoint_UnitGone(unit, 16, text, "tql_gone", true, true);
  EXPECT_EQ(g_VMBreakpoints.count, 3);
  EXPECT_EQ(g_VMState.step.pSourceText, text);
  EXPECT_EQ(console_capture::ConsoleText(), "");

  VM_Breakpoint_UnitGone(unit, 16, text, "tql_gone", false, false);
  EXPECT_EQ(g_VMBreakpoints.count, 1);
  EXPECT_EQ(g_VMBreakpoints.slots[2].pAddress, other);
  EXPECT_EQ(std::memcmp(unit, "\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04\0\0\0", 16), 0);
  EXPECT_EQ(console_capture::ConsoleText(),
            "Breakpoint at tql_gone+4 removed: its code was freed\n"
            "Breakpoint at tql_gone+12 removed: its code was freed\n");
  EXPECT_EQ(g_VMState.step.mode, 1);
  EXPECT_EQ(g_VMState.step.pSourceText, nullptr);
  EXPECT_EQ(g_VMState.step.line, -1);

  g_VMState.step = VMStepState{0, 2, elsewhere, 0};
  VM_Breakpoint_UnitGone(unit, 16, text, nullptr, false, false);
  EXPECT_EQ(g_VMState.step.pSourceText, elsewhere);
  EXPECT_EQ(g_VMState.step.line, 2);
  console_capture::ReleaseConsole();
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
  // Once the last breakpoint is taken out the unit runs without stopping.
  g_Waits = 0;
  RValue result{};
  EXPECT_EQ(Code_Execute(nullptr, nullptr, &t.code, &result), 1);
  EXPECT_EQ(result.val, 35.0);
  EXPECT_EQ(g_Waits, 0);
  RValue_Free(&result);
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
  // The stop is at the first instruction of the new line, not at the last
  // one of the old line whose next word is the new line's.
  EXPECT_EQ(g_StoppedAt, starts[3]);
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
  // The jump's line is line 2.
  VMDebugEntry entries[2] = {{0, 0}, {jumpAt, 8}};
  VMBuffer lines(reinterpret_cast<uint8_t*>(entries), int32_t(sizeof entries), false);
  g_VMState.step = VMStepState{0, 1, text, 0};
  RValue result{};
  VM_Execute("test", nullptr, nullptr, code, &result, &lines, text);
  EXPECT_EQ(result.val, 3);
  EXPECT_EQ(g_Waits, 1);
  EXPECT_EQ(g_StoppedAt, jumpAt);
}

// The bytes of a 32-bit word as the disassembler prints them (memory order).
std::string WordBytes(uint32_t word) {
  char text[9];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x", word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF,
                word >> 24);
  return text;
}

std::string Disassembly(std::vector<uint8_t> bytes) {
  console_capture::CaptureConsole();
  VMBuffer buffer(bytes.data(), int32_t(bytes.size()), false);
  VM_Disassemble(&buffer, DebugConsole);
  console_capture::ReleaseConsole();
  return console_capture::ConsoleText();
}

void Put(std::vector<uint8_t>& bytes, uint32_t word) {
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(word >> (8 * i)));
}

TEST_F(BreakpointTest, TheDisassemblyPrintsEveryOperandForm) {
  const int32_t x = Code_Variable_Find("x");
  const int32_t score = Code_Variable_FindOrAdd("disasm_score");
  const uint32_t hello = Code_String_Add("hello");
  int32_t f2 = -1;
  ASSERT_EQ(Code_Function_Find("f2", &f2), 1);
  const uint32_t pushX = kVarRefNoIndex | kVarRefImmediate | uint32_t(x);
  const uint32_t popScore = kVarRefNoIndex | kVarRefImmediate | uint32_t(score);

  std::vector<uint8_t> b;
  Put(b, 0xC00F0005);                                  // 0x00 push.e 5
  Put(b, 0xC0000000), Put(b, 0), Put(b, 0x3FF80000);  // 0x04 push.d 1.5
  Put(b, 0xC0010000), Put(b, 0x3E800000);              // 0x10 push.f 0.25
  Put(b, 0xC0020000), Put(b, 0xFFFFFFF9);              // 0x18 push.i -7
  Put(b, 0xC0030000), Put(b, 0), Put(b, 0x100);        // 0x20 push.l 2^40
  Put(b, 0xC0040000), Put(b, 1);                       // 0x2c push.b true
  Put(b, 0xC0040000), Put(b, 2);                       // 0x34 push.b 2: not 1
  Put(b, 0xC005FFFF), Put(b, pushX);                   // 0x3c push.v self.x
  Put(b, 0xC0060000), Put(b, hello);                   // 0x44 push.s
  Put(b, 0xDA020002), Put(b, uint32_t(f2));            // 0x4c call builtin
  Put(b, 0xDA020000), Put(b, 100003);                  // 0x54 call script
  Put(b, 0x4105FFFF), Put(b, popScore);                // 0x5c pop.v.d
  Put(b, 0x415F0102);                                  // 0x64 pop.e.v: no operand
  Put(b, 0x03200000);                                  // 0x68 conv.d.i
  Put(b, 0x82020000);                                  // 0x6c dup.i
  Put(b, 0xB9000002);                                  // 0x70 bf forward
  Put(b, 0xB7FFFFFF);                                  // 0x74 b back
  Put(b, kVMBreakpointWord);                           // 0x78 break
  Put(b, 0x01320000);                                  // 0x7c unknown, two types
  EXPECT_EQ(Disassembly(b),
            "00000000 : 05000fc0                 push.e    5\n"
            "00000004 : 000000c0000000000000f83f push.d    1.500000\n"
            "00000010 : 000001c00000803e         push.f    0.250000\n"
            "00000018 : 000002c0f9ffffff         push.i    -7\n"
            "00000020 : 000003c00000000000010000 push.l    1099511627776\n"
            "0000002c : 000004c001000000         push.b    true\n"
            "00000034 : 000004c002000000         push.b    false\n"
            "0000003c : ffff05c0" + WordBytes(pushX) + "         push.v    $x$\n"
            "00000044 : 000006c0" + WordBytes(hello) + "         push.s    \"hello\"\n"
            "0000004c : 020002da" + WordBytes(uint32_t(f2)) + "         call.i    f2\n"
            "00000054 : 000002daa3860100         call.i    100003\n"
            "0000005c : ffff0541" + WordBytes(popScore) + "         pop.v.d   $disasm_score$\n"
            "00000064 : 02015f41                 pop.e.v   258\n"
            "00000068 : 00002003                 conv.d.i  \n"
            "0000006c : 00000282                 dup.i     \n"
            "00000070 : 020000b9                 bf        0x00000078\n"
            "00000074 : ffffffb7                 b         0x00000070\n"
            "00000078 : 0000ffff                 break     0\n"
            "0000007c : 00003201                 unknown.i.l\n");
}

TEST_F(BreakpointTest, TheDisassemblyStopsAtAnInstructionCutByTheEnd) {
  std::vector<uint8_t> b;
  Put(b, 0xC00F0001);
  Put(b, 0xC0000000), Put(b, 0);  // push.d lacks its last four bytes
  EXPECT_EQ(Disassembly(b), "00000000 : 01000fc0                 push.e    1\n");
  b.resize(6);  // half a word after the first
  EXPECT_EQ(Disassembly(b), "00000000 : 01000fc0                 push.e    1\n");
}

TEST_F(BreakpointTest, TheDisassemblySwitchListsEachUnitBeforeItRuns) {
  TextCode t("return 3;");
  ASSERT_EQ(t.code.Compile("test"), 1) << LastError();
  console_capture::CaptureConsole();
  g_VMState.disassemble = 1;
  RValue result{};
  EXPECT_EQ(Code_Execute(nullptr, nullptr, &t.code, &result), 1);
  g_VMState.disassemble = 0;
  console_capture::ReleaseConsole();
  EXPECT_EQ(result.val, 3.0);
  EXPECT_EQ(console_capture::ConsoleText(),
            "00000000 : 03000fc0                 push.e    3\n"
            "00000004 : 00005203                 conv.i.v  \n"
            "00000008 : 0000059d                 ret.v     \n");
}

}  // namespace
