// Script calls as the compiler writes them: the locals and arguments of each
// call, texts and arrays passed through calls and returns, the debugger's
// view of the call stack, the profiler's entries and errors deep in calls,
// checked against what the instructions alone give.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Class.h"
#include "Files/Code/Code_Generate.h"
#include "Files/Debug/Debug_Write.h"
#include "Files/Option/Option_Main.h"
#include "Files/Code/Script_Main.h"
#include "VMSequence_fixture.h"
#include "VM_fixture.h"

namespace {

using vm_test::SlotLog;
using vm_test::VariableId;
using vm_test::VMFixture;
using vm_sequence::Load;
using vm_sequence::Store;
using vm_sequence::VMSequenceTest;

// A script that names no locals runs without a map of its own: the maps of
// the calls around it stay theirs, and each call that has locals, before or
// after it, still gets an empty map.
TEST_F(VMSequenceTest, CallsWithoutLocalsLeaveTheOthersMapsAlone) {
  // scr_inner (a): y = y + a (y unset: 0); returns y.
  const char* inner = "push.v local.y\npush.v self.argument0\nadd.v.v\npop.v.v local.y\npush.v local.y\nret.v\n";
  // scr_none (a): scr_inner (a) + scr_inner (a), with no locals.
  const char* none =
      "push.v self.argument0\ncall.i scr_inner 1\npush.v self.argument0\ncall.i scr_inner 1\nadd.v.v\nret.v\n";
  // scr_outer (a): x = a * 10; x + scr_none (a) + scr_inner (a) + x.
  const char* outer =
      "push.v self.argument0\npush.e 10\nmul.i.v\npop.v.v local.x\npush.v local.x\npush.v self.argument0\n"
      "call.i scr_none 1\nadd.v.v\npush.v self.argument0\ncall.i scr_inner 1\nadd.v.v\npush.v local.x\nadd.v.v\n"
      "ret.v\n";
  const char* main = "push.e 7\npop.v.i local.x\npush.e 3\nconv.i.v\ncall.i scr_outer 1\npush.v local.x\nadd.v.v\nret.v\n";
  // The same call from a unit that names no locals (it runs without a map).
  const char* mainNone = "push.e 3\nconv.i.v\ncall.i scr_outer 1\nret.v\n";
  LoadGame({{"scr_inner", inner}, {"scr_none", none}, {"scr_outer", outer}, {"main", main}, {"main_none", mainNone}},
           {{"scr_inner", 0}, {"scr_none", 1}, {"scr_outer", 2}});
  // Through the loop's own calls, then through the call instruction's
  // handler (which the call trace takes).
  for (const uint8_t trace : {0, 0, 1}) {
    g_VMState.callTrace = trace;
    RValue result = RunEntry(3);
    g_VMState.callTrace = 0;
    EXPECT_EQ(result.val, 30 + (3 + 3) + 3 + 30 + 7) << int(trace);
    EXPECT_EQ(g_VMState.locals.depth, 0);
    g_VMState.callTrace = trace;
    result = RunEntry(4);
    EXPECT_EQ(result.val, 30 + (3 + 3) + 3 + 30) << int(trace);
    EXPECT_EQ(g_VMState.locals.depth, 0);
    g_VMState.callTrace = 0;
  }
}

// scr_fib (n): n < 2 ? n : scr_fib (n - 1) + scr_fib (n - 2)
const char* kFib =
    "        push.v self.argument0\n"
    "        push.e 2\n"
    "        slt.i.v\n"
    "        bf more\n"
    "        push.v self.argument0\n"
    "        ret.v\n"
    "more:   push.v self.argument0\n"
    "        push.e 1\n"
    "        sub.i.v\n"
    "        call.i scr_fib 1\n"
    "        push.v self.argument0\n"
    "        push.e 2\n"
    "        sub.i.v\n"
    "        call.i scr_fib 1\n"
    "        add.v.v\n"
    "        ret.v\n";

TEST_F(VMSequenceTest, ScriptCallsKeepEachCallersArguments) {
  // scr_set (a): sets argument1 and argument0 of its own call, returns 1.
  const char* set =
      "push.s \"def\"\nconv.s.v\npop.v.v self.argument1\n"
      "push.e 4\nconv.i.v\npop.v.v self.argument0\n"
      "push.e 1\nconv.i.v\nret.v\n";
  // scr_keep (a): calls scr_set (a) and scr_fib (5), then returns
  // argument0 + argument1 + 10 * (argument1 == 0).
  const char* keep =
      "push.v self.argument0\ncall.i scr_set 1\npopz.v\n"
      "push.e 5\nconv.i.v\ncall.i scr_fib 1\npopz.v\n"
      "push.v self.argument0\npush.v self.argument1\nadd.v.v\n"
      "push.v self.argument1\npush.e 0\nseq.i.v\nconv.b.v\npush.e 10\nmul.i.v\nadd.v.v\nret.v\n";
  // The main unit: argument slots of its own, then scr_keep (3) twice, and
  // fib (15).
  const char* main =
      "push.e 100\nconv.i.v\npop.v.v self.argument2\n"
      "push.e 3\nconv.i.v\ncall.i scr_keep 1\n"
      "push.e 3\nconv.i.v\ncall.i scr_keep 1\nadd.v.v\n"
      "push.e 15\nconv.i.v\ncall.i scr_fib 1\nadd.v.v\n"
      "push.v self.argument2\nadd.v.v\nret.v\n";
  LoadGame({{"scr_fib", kFib}, {"scr_set", set}, {"scr_keep", keep}, {"main", main}},
           {{"scr_fib", 0}, {"scr_set", 1}, {"scr_keep", 2}});
  uint32_t blocks = 0;
  for (int round = 0; round < 2; ++round) {
    RValue result = RunEntry(3);
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
    // Each scr_keep: 3 + 0 + 10; fib (15) = 610; the main unit's argument2.
    EXPECT_EQ(result.val, 13 + 13 + 610 + 100);
    RValue_Free(&result);
    for (RValue& slot : ScriptArgumentSlots) RValue_Free(&slot);
    // The locals pool grows on the first round only.
    if (round == 0) blocks = MemoryManager::BlocksInUse();
  }
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST_F(VMSequenceTest, ArgumentTextsAreReleasedWhenCallsReturn) {
  // scr_id (t): returns t + t.
  const char* id = "push.v self.argument0\npush.v self.argument0\nadd.v.v\nret.v\n";
  // scr_twice (t): scr_id (t) + scr_id (t).
  const char* twice =
      "push.v self.argument0\ncall.i scr_id 1\npush.v self.argument0\ncall.i scr_id 1\nadd.v.v\nret.v\n";
  const char* main = "push.s \"ab\"\nconv.s.v\ncall.i scr_twice 1\npush.s \"ab\"\nconv.s.v\ncall.i scr_twice 1\nadd.v.v\n";
  LoadGame({{"scr_id", id}, {"scr_twice", twice}, {"main", main}}, {{"scr_id", 0}, {"scr_twice", 1}});
  uint32_t blocks = 0;
  for (int round = 0; round < 2; ++round) {
    RValue result = RunEntry(2);
    ASSERT_EQ(RValue_Kind(&result), VALUE_STRING);
    EXPECT_STREQ(result.pString, "abababababababab");
    RValue_Free(&result);
    if (round == 0) blocks = MemoryManager::BlocksInUse();
  }
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

// Calls entered by the loop with 0, 1 and 16 arguments from a script that
// keeps its own slots: each call sees exactly its arguments and
// argument_count, and the caller's slots come back as they were.
TEST_F(VMSequenceTest, ScriptCallsOfZeroOneAndSixteenArguments) {
  // scr_args: logs argument_count and the slots, returns argument0.
  const char* args = "call.i test_slots 0\npopz.v\npush.v self.argument0\nret.v\n";
  // scr_mid (a): scr_args (), scr_args (a), scr_args (1, 2, .., 16), then
  // a + argument1 (0: scr_mid had one argument).
  std::string mid = "call.i scr_args 0\npopz.v\npush.v self.argument0\ncall.i scr_args 1\npopz.v\n";
  for (int k = 16; k >= 1; --k) mid += "push.e " + std::to_string(k) + "\nconv.i.v\n";
  mid += "call.i scr_args 16\npopz.v\npush.v self.argument0\npush.v self.argument1\nadd.v.v\nret.v\n";
  const char* main = "push.e 7\nconv.i.v\ncall.i scr_mid 1\nret.v\n";
  LoadGame({{"scr_args", args}, {"scr_mid", mid}, {"main", main}}, {{"scr_args", 0}, {"scr_mid", 1}});
  for (int round = 0; round < 2; ++round) {
    SlotLog().clear();
    RValue result = RunEntry(2);
    EXPECT_EQ(result.val, 7) << round;
    std::vector<double> expected(17, 0.0);
    std::vector<double> one(17, 0.0);
    one[0] = 1;
    one[1] = 7;
    expected.insert(expected.end(), one.begin(), one.end());
    expected.push_back(16);
    for (int k = 1; k <= 16; ++k) expected.push_back(k);
    EXPECT_EQ(SlotLog(), expected) << round;
    RValue_Free(&result);
  }
}

// A script's argument read at the head of a comparison with a constant and
// its branch, of arithmetic with a constant, or of a plain push, takes its
// own way for a real and the instruction's for anything else, and a slot
// past the arguments reads 0 in each: scr_kinds (a) is
// (a < 2 ? 100 : 200) + (a - 1) + a / 2 + a + (argument1 < 1 ? 1000 : 2000)
// + 10000 (argument1 - 1).
TEST_F(VMSequenceTest, ArgumentsReadByComparisonsArithmeticAndPushes) {
  const char* kinds =
      "        push.v self.argument0\n"
      "        push.e 2\n"
      "        slt.i.v\n"
      "        bf big\n"
      "        push.e 100\n"
      "        conv.i.v\n"
      "        b next\n"
      "big:    push.e 200\n"
      "        conv.i.v\n"
      "next:   push.v self.argument0\n"
      "        push.e 1\n"
      "        sub.i.v\n"
      "        add.v.v\n"
      "        push.v self.argument0\n"
      "        push.e 2\n"
      "        div.i.v\n"
      "        add.v.v\n"
      "        push.v self.argument0\n"
      "        add.v.v\n"
      "        push.v self.argument1\n"
      "        push.e 1\n"
      "        slt.i.v\n"
      "        bf big2\n"
      "        push.e 1000\n"
      "        conv.i.v\n"
      "        b next2\n"
      "big2:   push.e 2000\n"
      "        conv.i.v\n"
      "next2:  add.v.v\n"
      "        push.v self.argument1\n"
      "        push.e 1\n"
      "        sub.i.v\n"
      "        push.e 10000\n"
      "        mul.i.v\n"
      "        add.v.v\n"
      "        ret.v\n";
  const std::string call = "call.i scr_kinds 1\nret.v\n";
  LoadGame({{"scr_kinds", kinds},
            {"real1", "push.e 1\nconv.i.v\n" + call},
            {"real3", "push.e 3\nconv.i.v\n" + call},
            {"int1", "push.e 1\nconv.i.v\ncall.i test_int32 1\n" + call},
            {"int3", "push.e 3\nconv.i.v\ncall.i test_int32 1\n" + call}},
           {{"scr_kinds", 0}});
  // (An integer argument divides as an integer.)
  const double expected[] = {100 + 0 + 0.5 + 1 + 1000 - 10000, 200 + 2 + 1.5 + 3 + 1000 - 10000,
                             100 + 0 + 0 + 1 + 1000 - 10000, 200 + 2 + 1 + 3 + 1000 - 10000};
  for (int entry = 1; entry <= 4; ++entry) {
    RValue result = RunEntry(entry);
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL) << entry;
    EXPECT_EQ(result.val, expected[entry - 1]) << entry;
    RValue_Free(&result);
  }
}

// A script that cannot write its argument slots reads its arguments where
// its caller pushed them: it sees its own count and values, slots past them
// read 0 whatever its caller holds there, and the caller's slots are as they
// were after it. Arguments pushed off an 8-byte boundary move onto one. The
// stack grows under calls 1000 deep, and each caller still reads its own
// arguments after the call (scr_down, in place; scr_down16, which writes
// argument5 and so holds all 16 slots).
TEST_F(VMSequenceTest, ArgumentsOfCallsThatCannotWriteThemStayInPlace) {
  // scr_peek (a, b): a + 10 b + 100 argument_count + 1000 argument3 +
  // 10000 argument[1] + scr_zero (), its arguments read after that call.
  const char* zero = "push.e 0\nconv.i.v\nret.v\n";
  const char* peek =
      "call.i scr_zero 0\npush.v self.argument0\nadd.v.v\npush.v self.argument1\npush.e 10\nmul.i.v\nadd.v.v\n"
      "push.v self.argument_count\npush.e 100\nmul.i.v\nadd.v.v\n"
      "push.v self.argument3\npush.e 1000\nmul.i.v\nadd.v.v\n"
      "push.e -1\npush.e 1\npush.v stack.argument[]\npush.e 10000\nmul.i.v\nadd.v.v\nret.v\n";
  // The main unit holds 7 in argument3 and 9 in argument0; it calls
  // scr_peek (1, 2) twice, the second time from a 4-byte boundary, then
  // adds its own argument3 and argument0.
  const char* main =
      "push.e 7\nconv.i.v\npop.v.v self.argument3\npush.e 9\nconv.i.v\npop.v.v self.argument0\n"
      "push.e 2\nconv.i.v\npush.e 1\nconv.i.v\ncall.i scr_peek 2\n"
      "push.i 5\npush.e 2\nconv.i.v\npush.e 1\nconv.i.v\ncall.i scr_peek 2\npop.v.v local.r\npopz.i\n"
      "push.v local.r\nadd.v.v\npush.v self.argument3\nadd.v.v\npush.v self.argument0\nadd.v.v\nret.v\n";
  // scr_down (n, t): t repeated n + 1 times, the caller's t read after
  // each call returns.
  const char* down =
      "        push.v self.argument0\n"
      "        push.e 0\n"
      "        sgt.i.v\n"
      "        bf bottom\n"
      "        push.v self.argument1\n"
      "        push.v self.argument0\n"
      "        push.e 1\n"
      "        sub.i.v\n"
      "        call.i scr_down 2\n"
      "        push.v self.argument1\n"
      "        add.v.v\n"
      "        ret.v\n"
      "bottom: push.v self.argument1\n"
      "        ret.v\n";
  // scr_down16 (n, t): the same with argument5 set to n, and "!" in place
  // of t where argument5 is no longer n after the call.
  const char* down16 =
      "        push.v self.argument0\n"
      "        pop.v.v self.argument5\n"
      "        push.v self.argument0\n"
      "        push.e 0\n"
      "        sgt.i.v\n"
      "        bf bottom\n"
      "        push.v self.argument1\n"
      "        push.v self.argument0\n"
      "        push.e 1\n"
      "        sub.i.v\n"
      "        call.i scr_down16 2\n"
      "        push.v self.argument5\n"
      "        push.v self.argument0\n"
      "        seq.v.v\n"
      "        bf bad\n"
      "        push.v self.argument1\n"
      "        add.v.v\n"
      "        ret.v\n"
      "bad:    push.s \"!\"\n"
      "        conv.s.v\n"
      "        add.v.v\n"
      "        ret.v\n"
      "bottom: push.v self.argument1\n"
      "        ret.v\n";
  const char* deep =
      "push.s \"xy\"\nconv.s.v\npush.e 1000\nconv.i.v\ncall.i scr_down 2\n"
      "push.s \"z\"\nconv.s.v\npush.e 1000\nconv.i.v\ncall.i scr_down16 2\nadd.v.v\nret.v\n";
  LoadGame({{"scr_peek", peek}, {"main", main}, {"scr_down", down}, {"scr_down16", down16}, {"deep", deep},
            {"scr_zero", zero}},
           {{"scr_peek", 0}, {"scr_down", 2}, {"scr_down16", 3}, {"scr_zero", 5}});
  uint32_t blocks = 0;
  for (int round = 0; round < 2; ++round) {
    RValue sum = RunEntry(1);
    EXPECT_EQ(sum.val, 2 * (1 + 20 + 200 + 0 + 20000) + 7 + 9) << round;
    RValue text = RunEntry(4);
    ASSERT_EQ(RValue_Kind(&text), VALUE_STRING);
    std::string expected;
    for (int k = 0; k <= 1000; ++k) expected += "xy";
    expected += std::string(1001, 'z');
    EXPECT_EQ(std::string(text.pString), expected) << round;
    RValue_Free(&text);
    EXPECT_EQ(g_VMState.pArguments, ScriptArgumentSlots);
    for (RValue& slot : ScriptArgumentSlots) RValue_Free(&slot);
    if (round == 0) blocks = MemoryManager::BlocksInUse();
  }
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

// The debugger's call stack shows the arguments of the running call and,
// with each frame, those of its caller, read where they lie: scr_outer
// (5, 6) holds its arguments in place, scr_inner (7) holds 16 slots. Each
// frame also shows the self and other its caller had: scr_outer calls
// scr_inner inside a with on another instance.
std::vector<double> g_StackArguments;  // count, then each real, per call
std::vector<int32_t> g_StackSelves;    // self and other ids per frame
std::vector<uint32_t> g_StackLocals;   // the count of locals shown per frame
void F_TestCallStack(RValue&, CInstance*, CInstance*, int, RValue*) {
  // The running call (scr_inner) cannot reach locals: it shows none.
  EXPECT_EQ(VM_RunningLocals(g_VMState.pCurrentContext), nullptr);
  IBuffer* const b = new Buffer_Standard(64, 1, 1);
  Debug_WriteCallStack(b, g_VMState.pCurrentContext, true);
  const uint8_t* p = b->m_pData;
  auto u32 = [&p] {
    uint32_t v;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
  };
  auto values = [&] {
    const uint32_t count = u32();
    g_StackArguments.push_back(count);
    for (uint32_t k = 0; k < count; ++k) {
      u32();  // the kind: every argument here is a real
      double d;
      std::memcpy(&d, p, 8);
      p += 8;
      g_StackArguments.push_back(d);
    }
  };
  values();
  const uint32_t frames = u32();
  for (uint32_t f = 0; f < frames; ++f) {
    p += 8 + 4;  // the caller's code and position
    g_StackSelves.push_back(int32_t(u32()));
    g_StackSelves.push_back(int32_t(u32()));
    values();
    const uint32_t locals = u32();
    g_StackLocals.push_back(locals);
    for (uint32_t k = 0; k < locals; ++k) {
      u32();  // the id
      u32();  // the kind: every local here is a real
      p += 8;
    }
  }
  delete b;
}

TEST_F(VMSequenceTest, DebuggerCallStackShowsEachCallsArguments) {
  Code_Function_Add("test_callstack", F_TestCallStack, 0);
  CInstance* const self = AddInstance(100000, 9);
  AddInstance(100002, 1);
  const char* outer =
      "        push.e 1\n"
      "        conv.i.v\n"
      "        pop.v.v local.a\n"
      "        push.e 2\n"
      "        conv.i.v\n"
      "        pop.v.v local.b\n"
      "        push.i 100002\n"
      "        pushenv pe\n"
      "st:     push.e 7\n"
      "        conv.i.v\n"
      "        call.i scr_inner 1\n"
      "        popz.v\n"
      "pe:     popenv st\n"
      "        push.e 0\n"
      "        conv.i.v\n"
      "        ret.v\n";
  const char* inner = "call.i test_callstack 0\nret.v\n";
  // main holds a local and calls scr_outer inside a with of its own.
  const char* main =
      "        push.e 3\n"
      "        conv.i.v\n"
      "        pop.v.v local.m\n"
      "        push.i 100003\n"
      "        pushenv pe\n"
      "st:     push.e 6\n"
      "        conv.i.v\n"
      "        push.e 5\n"
      "        conv.i.v\n"
      "        call.i scr_outer 2\n"
      "        popz.v\n"
      "pe:     popenv st\n"
      "        push.e 0\n"
      "        conv.i.v\n"
      "        ret.v\n";
  AddInstance(100003, 1);
  LoadGame({{"scr_outer", outer}, {"scr_inner", inner}, {"main", main}}, {{"scr_outer", 0}, {"scr_inner", 1}});
  g_StackArguments.clear();
  g_StackSelves.clear();
  g_StackLocals.clear();
  RValue result = RunEntry(2, self);
  RValue_Free(&result);
  EXPECT_EQ(g_StackArguments, (std::vector<double>{1, 7, 2, 5, 6, 0}));
  // scr_inner's caller ran in its with (self 100002, other 100003); main
  // called scr_outer in its own (self 100003, other 100000).
  EXPECT_EQ(g_StackSelves, (std::vector<int32_t>{100002, 100003, 100003, 100000}));
  // scr_outer has a and b (scr_inner, which has none, leaves them in
  // place); main has m.
  EXPECT_EQ(g_StackLocals, (std::vector<uint32_t>{2, 1}));
}

// The profiler's entries pair up: a script call ends on its return only the
// entry its call began. A call the loop makes while the profiler is off
// begins none, so its return ends none, even when the script switched the
// profiler on; calls made while it is on go through the call instruction's
// handler, which begins an entry that the return ends.
bool g_ProfilerOn = false;
std::vector<int> g_ProfilerOpen;  // kinds of the entries begun and not ended
int g_ProfilerStrayEnds = 0;
void F_TestProfileOn(RValue&, CInstance*, CInstance*, int, RValue*) { g_ProfilerOn = true; }

TEST_F(VMSequenceTest, ReturnsEndOnlyTheProfilerEntriesTheirCallsBegan) {
  const CodeEngines saved = g_CodeEngines;
  g_ProfilerOn = false;
  g_ProfilerOpen.clear();
  g_ProfilerStrayEnds = 0;
  g_CodeEngines.pProfilerActive = &g_ProfilerOn;
  g_CodeEngines.pProfilerBegin = [](int kind, int) { g_ProfilerOpen.push_back(kind); };
  g_CodeEngines.pProfilerEnd = [] {
    if (g_ProfilerOpen.empty()) ++g_ProfilerStrayEnds;
    else g_ProfilerOpen.pop_back();
  };
  Code_Function_Add("test_profile_on", F_TestProfileOn, 0);
  // scr_on: switches the profiler on, returns argument0 + 1 (by ret.v and,
  // in scr_end, by running to its end).
  const char* on = "call.i test_profile_on 0\npopz.v\npush.v self.argument0\npush.e 1\nadd.i.v\nret.v\n";
  const char* end = "call.i test_profile_on 0\npopz.v\n";
  // scr_mid (a): scr_on (a) + scr_end () + scr_fib (a), then scr_on (a) once more.
  const char* mid =
      "push.v self.argument0\ncall.i scr_on 1\ncall.i scr_end 0\nadd.v.v\npush.v self.argument0\n"
      "call.i scr_fib 1\nadd.v.v\npush.v self.argument0\ncall.i scr_on 1\nadd.v.v\nret.v\n";
  const char* main = "push.e 6\nconv.i.v\ncall.i scr_mid 1\nret.v\n";
  LoadGame({{"scr_fib", kFib}, {"scr_on", on}, {"scr_end", end}, {"scr_mid", mid}, {"main", main}},
           {{"scr_fib", 0}, {"scr_on", 1}, {"scr_end", 2}, {"scr_mid", 3}});
  for (int round = 0; round < 2; ++round) {
    g_ProfilerOn = false;
    g_ProfilerOpen.clear();
    RValue result = RunEntry(4);
    EXPECT_EQ(result.val, 7 + 0 + 8 + 7) << round;
    EXPECT_EQ(g_ProfilerStrayEnds, 0) << round;
    // Everything begun after the switch (scr_fib's calls, scr_on's second
    // call, the builtin inside it) has ended.
    EXPECT_TRUE(g_ProfilerOpen.empty()) << round;
  }
  g_CodeEngines = saved;
}

// Bytecode from another producer may return from a script inside a with
// body without leaving the with first: the return ends the with (its list
// of instances is released) and the caller's self and other come back.
TEST_F(VMSequenceTest, ReturnsFromInsideAWithGiveBackSelfAndOther) {
  CInstance* self = AddInstance(100000, 9);
  for (int k = 1; k <= 3; ++k) AddInstance(100000 + k, 1);
  // scr_leave (target): visits the first instance of the with on target,
  // then leaves the script from inside the body by ret.v or by exit.
  auto leave = [](const char* how) {
    return std::string(
               "        push.v self.argument0\n"
               "        conv.v.i\n"
               "        pushenv pe\n"
               "st:     call.i test_visit 0\n"
               "        popz.v\n") +
           how +
           "pe:     popenv st\n"
           "        push.e 0\n"
           "        conv.i.v\n"
           "        ret.v\n";
  };
  const std::string byReturn = leave("        push.e 5\n        conv.i.v\n        ret.v\n");
  const std::string byExit = leave("        exit.i\n");
  // main: each script on all (a list of three), on one instance and on
  // other, each call followed by a visit of the caller's self and other.
  std::string main;
  for (const char* script : {"scr_ret", "scr_exit"}) {
    for (const char* target : {"-3", "100002", "-2"}) {
      main += std::string("push.i ") + target + "\nconv.i.v\ncall.i " + script +
              " 1\npopz.v\ncall.i test_visit 0\npopz.v\n";
    }
  }
  main += "push.e 1\nconv.i.v\nret.v\n";
  LoadGame({{"scr_ret", byReturn}, {"scr_exit", byExit}, {"main", main}}, {{"scr_ret", 0}, {"scr_exit", 1}});
  uint32_t blocks = 0;
  for (int round = 0; round < 2; ++round) {
    vm_test::Visits().clear();
    RValue result = RunEntry(2, self);
    EXPECT_EQ(result.val, 1) << round;
    const std::vector<int32_t> once = {100003, 100000, 100000, 100000,   // all: the last instance first
                                       100002, 100000, 100000, 100000,   // one instance
                                       100000, 100000, 100000, 100000};  // other: self and other swap (both self)
    std::vector<int32_t> expected = once;
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(vm_test::Visits(), expected) << round;
    if (round == 0) blocks = MemoryManager::BlocksInUse();
  }
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

// Arrays and texts passed through two levels of calls and returned: the
// array is shared until written, and nothing is kept or released twice.
TEST_F(VMSequenceTest, ArraysAndTextsPassThroughCallsAndReturns) {
  const char* echo = "push.v self.argument0\nret.v\n";
  const char* pass = "push.v self.argument0\ncall.i scr_echo 1\nret.v\n";
  // b = scr_pass (a); b[0] = 5; a[0] + b[0] + b[1]
  const std::string arrays = std::string("push.e 0\npop.v.i local.i\npush.e 1\npop.v.i local.j\n") +
                             Store("a", "i", "push.e 10\nconv.i.v") + Store("a", "j", "push.e 11\nconv.i.v") +
                             "push.v local.a\ncall.i scr_pass 1\npop.v.v local.b\n" +
                             Store("b", "i", "push.e 5\nconv.i.v") + Load("a", "i") + Load("b", "i") + "add.v.v\n" +
                             Load("b", "j") + "add.v.v\nret.v\n";
  const char* texts =
      "push.s \"ab\"\nconv.s.v\ncall.i scr_pass 1\npush.s \"def\"\nconv.s.v\ncall.i scr_echo 1\nadd.v.v\nret.v\n";
  // scr_end (t) runs to the end of its code: it gives 0, and t is released.
  const char* end = "push.v self.argument0\npopz.v\n";
  const char* ended = "push.s \"ab\"\nconv.s.v\ncall.i scr_end 1\npush.v self.argument0\ncall.i scr_end 1\nadd.v.v\n"
                      "ret.v\n";
  LoadGame({{"scr_echo", echo}, {"scr_pass", pass}, {"arrays", arrays}, {"texts", texts}, {"scr_end", end},
            {"ended", ended}},
           {{"scr_echo", 0}, {"scr_pass", 1}, {"scr_end", 4}});
  uint32_t blocks = 0;
  for (int round = 0; round < 2; ++round) {
    RValue sum = RunEntry(2);
    EXPECT_EQ(sum.val, 10 + 5 + 11) << round;
    RValue text = RunEntry(3);
    ASSERT_EQ(RValue_Kind(&text), VALUE_STRING);
    EXPECT_STREQ(text.pString, "abdef");
    RValue_Free(&text);
    RValue zero = RunEntry(5);
    EXPECT_EQ(RValue_Kind(&zero), VALUE_REAL);
    EXPECT_EQ(zero.val, 0);
    if (round == 0) blocks = MemoryManager::BlocksInUse();
  }
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

// An error at the bottom of calls 100 deep, made inside a with over three
// instances: the stack grew on the way down, and the report still names
// every caller, innermost first; the with's list is released.
TEST_F(VMSequenceTest, ErrorDeepInCallsNamesEveryCaller) {
  for (int k = 1; k <= 3; ++k) AddInstance(100000 + k, 1);
  // scr_deep (a): scr_deep (a - 1) while a > 0, then 1 / 0.
  const char* deep =
      "        push.v self.argument0\n"
      "        push.e 0\n"
      "        sgt.i.v\n"
      "        bf bottom\n"
      "        push.v self.argument0\n"
      "        push.e 1\n"
      "        sub.i.v\n"
      "        call.i scr_deep 1\n"
      "        ret.v\n"
      "bottom: push.e 1\n"
      "        conv.i.v\n"
      "        push.e 0\n"
      "        div.i.v\n"
      "        ret.v\n";
  const char* main =
      "        push.i -3\n"
      "        pushenv pe\n"
      "st:     push.e 100\n"
      "        conv.i.v\n"
      "        call.i scr_deep 1\n"
      "        popz.v\n"
      "pe:     popenv st\n"
      "        push.e 0\n"
      "        conv.i.v\n"
      "        ret.v\n";
  LoadGame({{"scr_deep", deep}, {"main", main}}, {{"scr_deep", 0}});
  uint32_t blocks = 0;
  for (int round = 0; round < 2; ++round) {
    g_ErrorState.fatalError = 0;
    m_ExpectError = true;
    std::string report;
    try {
      RValue v = RunEntry(1);
      RValue_Free(&v);
      ADD_FAILURE() << "no error";
    } catch (const vm_test::ProcessEnd&) {
      report = g_ErrorState.pLastError != nullptr ? g_ErrorState.pLastError : "";
    }
    m_ExpectError = false;
    EXPECT_NE(report.find("DoDiv :: Divide by zero"), std::string::npos) << report;
    std::string callers = "stack frame is\nscr_deep (line -1)\n";
    for (int k = 0; k < 100; ++k) callers += "scr_deep\n";
    callers += "main\n";
    EXPECT_NE(report.find(callers), std::string::npos) << report;
    EXPECT_EQ(report.find("scr_deep\nmain\nscr_deep"), std::string::npos) << report;
    EXPECT_EQ(g_VMState.locals.depth, 0);
    // The run's own argument slots are back, though it ended inside calls.
    EXPECT_EQ(g_VMState.pArguments, ScriptArgumentSlots);
    // The locals pool grows on the first round only; the with's list is
    // released each time.
    if (round == 0) blocks = MemoryManager::BlocksInUse();
  }
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

// `return argumentN` and `return a op b` end the call at once for reals and
// take the instructions' way for the rest: a text or an array argument, a
// division by zero (reported), and the outermost level, whose ret.v leaves
// its value as the run's result.
TEST_F(VMSequenceTest, ReturnsOfAnArgumentAndOfArithmetic) {
  const char* arg = "push.v self.argument0\nret.v\n";
  const char* quotient = "push.v self.argument0\npush.v self.argument1\ndiv.v.v\nret.v\n";
  // scr_arg (2.5) + scr_arg () + scr_quotient (9, 2): reals, the missing
  // argument (0) and the quotient.
  const char* reals =
      "push.d 2.5\nconv.d.v\ncall.i scr_arg 1\ncall.i scr_arg 0\nadd.v.v\n"
      "push.e 2\nconv.i.v\npush.e 9\nconv.i.v\ncall.i scr_quotient 2\nadd.v.v\nret.v\n";
  const char* text = "push.s \"ab\"\nconv.s.v\ncall.i scr_arg 1\nret.v\n";
  // The outermost level: 6 / 4, and argument0 of the run (0).
  const char* outer = "push.e 6\nconv.i.v\npush.e 4\nconv.i.v\ndiv.v.v\nret.v\n";
  const char* outerArg = "push.v self.argument0\nret.v\n";
  const char* byZero = "push.e 0\nconv.i.v\npush.e 1\nconv.i.v\ncall.i scr_quotient 2\nret.v\n";
  LoadGame({{"scr_arg", arg}, {"scr_quotient", quotient}, {"reals", reals}, {"text", text}, {"outer", outer},
            {"outerArg", outerArg}, {"byZero", byZero}},
           {{"scr_arg", 0}, {"scr_quotient", 1}});
  for (int round = 0; round < 2; ++round) {
    RValue sum = RunEntry(2);
    EXPECT_EQ(RValue_Kind(&sum), VALUE_REAL);
    EXPECT_EQ(sum.val, 2.5 + 0 + 4.5) << round;
    RValue t = RunEntry(3);
    ASSERT_EQ(RValue_Kind(&t), VALUE_STRING);
    EXPECT_STREQ(t.pString, "ab");
    RValue_Free(&t);
    EXPECT_EQ(RunEntry(4).val, 1.5) << round;
    EXPECT_EQ(RunEntry(5).val, 0) << round;
  }
  g_ErrorState.fatalError = 0;
  m_ExpectError = true;
  std::string report;
  try {
    RValue v = RunEntry(6);
    RValue_Free(&v);
    ADD_FAILURE() << "no error";
  } catch (const vm_test::ProcessEnd&) {
    report = g_ErrorState.pLastError != nullptr ? g_ErrorState.pLastError : "";
  }
  m_ExpectError = false;
  EXPECT_NE(report.find("Divide by zero"), std::string::npos) << report;
  EXPECT_NE(report.find("scr_quotient"), std::string::npos) << report;
}

// A test of one of the script's arguments against a constant and its branch
// runs at once for reals, by relation and by the branch's sense, within the
// comparison epsilon; a missing argument is the real 0.
TEST_F(VMSequenceTest, TestsOfAnArgumentAgainstAConstant) {
  // Each script gives 1 when argument0 REL 2 holds, else 0.
  auto script = [](const char* rel, bool bt) {
    return std::string("push.v self.argument0\npush.d 2\n") + rel + ".d.v\n" +
           (bt ? "bt yes\npush.e 0\nconv.i.v\nret.v\nyes: push.e 1\nconv.i.v\nret.v\n"
               : "bf no\npush.e 1\nconv.i.v\nret.v\nno: push.e 0\nconv.i.v\nret.v\n");
  };
  const std::string ltBf = script("slt", false), ltBt = script("slt", true), leBf = script("sle", false),
                    gtBt = script("sgt", true);
  struct Case {
    int32_t script;
    const char* argument;  // a push and conv, or "" for none
    double expected;
  };
  const Case cases[] = {
      {0, "push.d 1\nconv.d.v\n", 1},        {0, "push.d 2\nconv.d.v\n", 0},
      {0, "push.d 1.999999\nconv.d.v\n", 0}, {0, "push.d 1.9999\nconv.d.v\n", 1},
      {0, "", 1},                             {1, "push.d 1\nconv.d.v\n", 1},
      {1, "push.d 3\nconv.d.v\n", 0},        {1, "push.d 2.000001\nconv.d.v\n", 0},
      {2, "push.d 2.000001\nconv.d.v\n", 1}, {2, "push.d 2.5\nconv.d.v\n", 0},
      {3, "push.d 2.5\nconv.d.v\n", 1},      {3, "push.d 2\nconv.d.v\n", 0},
  };
  std::vector<std::pair<std::string, std::string>> units = {
      {"scr_lt_bf", ltBf}, {"scr_lt_bt", ltBt}, {"scr_le_bf", leBf}, {"scr_gt_bt", gtBt}};
  const char* names[] = {"scr_lt_bf", "scr_lt_bt", "scr_le_bf", "scr_gt_bt"};
  for (size_t k = 0; k < std::size(cases); ++k) {
    units.push_back({"main" + std::to_string(k), std::string(cases[k].argument) + "call.i " +
                                                    names[cases[k].script] + " " +
                                                    (cases[k].argument[0] != '\0' ? "1" : "0") + "\nret.v\n"});
  }
  LoadGame(units, {{"scr_lt_bf", 0}, {"scr_lt_bt", 1}, {"scr_le_bf", 2}, {"scr_gt_bt", 3}});
  for (size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(RunEntry(int32_t(4 + k)).val, cases[k].expected)
        << names[cases[k].script] << " of " << cases[k].argument;
  }
}
}  // namespace
