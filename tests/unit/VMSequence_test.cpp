// The machine runs the common instruction sequences the compiler writes (a
// variable and a constant feeding an operation, x += k, a test and its
// branch, array elements at a variable's index, text joins, script calls)
// in one step when their values allow. These tests run such sequences with
// the values that take the one-step way and with those that must take the
// instruction-by-instruction way, and check that both give what the
// instructions alone give.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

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

using vm_sequence::bits;
using vm_sequence::Load;
using vm_sequence::number;
using vm_sequence::Store;
using vm_sequence::VMSequenceTest;


// for (i = 0; i < 10; i += 1) s += i * 2 - 1; return s;   as the compiler
// writes it, with the locals of the run.
const char* kLoop =
    "        push.e 0\n"
    "        pop.v.i local.s\n"
    "        push.e 0\n"
    "        pop.v.i local.i\n"
    "test:   push.v local.i\n"
    "        push.e 10\n"
    "        slt.i.v\n"
    "        bf done\n"
    "        push.v local.s\n"
    "        push.v local.i\n"
    "        push.e 2\n"
    "        mul.i.v\n"
    "        push.e 1\n"
    "        sub.i.v\n"
    "        add.v.v\n"
    "        pop.v.v local.s\n"
    "        push.v local.i\n"
    "        push.e 1\n"
    "        add.i.v\n"
    "        pop.v.v local.i\n"
    "        b test\n"
    "done:   push.v local.s\n"
    "        ret.v\n";

TEST_F(VMSequenceTest, ArithmeticSequencesOfReals) {
  EXPECT_EQ(RunReal(kLoop), 80);
  struct Case {
    const char* what;
    const char* code;
    double expected;
  };
  const Case cases[] = {
      {"x op k", "push.d 7\npop.v.d local.x\npush.v local.x\npush.e 2\ndiv.i.v", 3.5},
      {"x op k, k a real", "push.d 7\npop.v.d local.x\npush.v local.x\npush.d 0.5\nmul.d.v", 3.5},
      {"x op y", "push.d 7\npop.v.d local.x\npush.d 2\npop.v.d local.y\npush.v local.x\npush.v local.y\nsub.v.v", 5},
      {"x = x op k", "push.d 7\npop.v.d local.x\npush.v local.x\npush.e 3\nsub.i.v\npop.v.v local.x\npush.v local.x", 4},
      {"top op y", "push.d 2\npop.v.d local.y\npush.d 7\nconv.d.v\npush.v local.y\nmul.v.v", 14},
      {"x = top op y",
       "push.d 2\npop.v.d local.y\npush.d 7\nconv.d.v\npush.v local.y\nsub.v.v\npop.v.v local.z\npush.v local.z", 5},
      {"x = a op b",
       "push.d 2\npop.v.d local.a\npush.d 7\npop.v.d local.b\npush.v local.a\npush.v local.b\ndiv.v.v\n"
       "pop.v.v local.z\npush.v local.z",
       2.0 / 7.0},
      {"an unset local reads 0", "push.v local.never\npush.e 5\nadd.i.v", 5},
      // A 32-bit integer takes the instructions' own way.
      {"x op k, x an integer", "push.e 7\nconv.i.v\ncall.i test_int32 1\npop.v.v local.x\npush.v local.x\npush.d 0.5\n"
                                "add.d.v",
       7.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RunReal(c.code), c.expected) << c.what;
  // x = x + 1 on a 32-bit integer stays one.
  const RValue v = Run("push.e 7\nconv.i.v\ncall.i test_int32 1\npop.v.v local.x\npush.v local.x\npush.e 1\n"
                       "add.i.v\npop.v.v local.x\npush.v local.x");
  EXPECT_EQ(RValue_Kind(&v), VALUE_INT32);
  EXPECT_EQ(v.v32, 8);
}

TEST_F(VMSequenceTest, TestsAndBranchesUseTheEpsilon) {
  // x < k and its branch, on both sides of the epsilon.
  const char* code =
      "        push.d 1.000005\n"
      "        pop.v.d local.x\n"
      "        push.v local.x\n"
      "        push.e 1\n"
      "        sgt.i.v\n"
      "        bt yes\n"
      "        push.e 0\n"
      "        conv.i.v\n"
      "        ret.v\n"
      "yes:    push.e 1\n"
      "        conv.i.v\n"
      "        ret.v\n";
  EXPECT_EQ(RunReal(code), 0);
  g_MathEpsilon = 0.0;
  EXPECT_EQ(RunReal(code), 1);
  g_MathEpsilon = 0.00001;
  // A comparison that stays on the stack.
  EXPECT_EQ(RunReal("push.d 2\npop.v.d local.x\npush.v local.x\npush.e 2\nsle.i.v\nconv.b.v"), 1);
  // The jump back to a loop's test runs the test; a counter that holds a
  // 32-bit integer takes the instructions' way there.
  const char* loop =
      "        push.e 0\n"
      "        conv.i.v\n"
      "        call.i test_int32 1\n"
      "        pop.v.v local.i\n"
      "        push.e 0\n"
      "        pop.v.i local.n\n"
      "test:   push.v local.i\n"
      "        push.e 3\n"
      "        slt.i.v\n"
      "        bf done\n"
      "        push.v local.n\n"
      "        push.e 1\n"
      "        add.i.v\n"
      "        pop.v.v local.n\n"
      "        push.v local.i\n"
      "        push.e 1\n"
      "        add.i.v\n"
      "        pop.v.v local.i\n"
      "        b test\n"
      "done:   push.v local.n\n";
  EXPECT_EQ(RunReal(loop), 3);
}

// Locals are found once per call and kept by their slot: each call, at
// every depth, has its own, and a later call at the same depth starts
// without any.
TEST_F(VMSequenceTest, LocalsBelongToTheirCall) {
  // scr_loc (a): x = y + a * 10 with y unset, then y = 5; scr_loc (a - 1)
  // while a > 0; returns x + y.
  const char* loc =
      "        push.v local.y\n"
      "        push.v self.argument0\n"
      "        push.e 10\n"
      "        mul.i.v\n"
      "        add.v.v\n"
      "        pop.v.v local.x\n"
      "        push.e 5\n"
      "        pop.v.i local.y\n"
      "        push.v self.argument0\n"
      "        push.e 0\n"
      "        sgt.i.v\n"
      "        bf done\n"
      "        push.v self.argument0\n"
      "        push.e 1\n"
      "        sub.i.v\n"
      "        call.i scr_loc 1\n"
      "        popz.v\n"
      "done:   push.v local.x\n"
      "        push.v local.y\n"
      "        add.v.v\n"
      "        ret.v\n";
  const char* main =
      "push.e 7\npop.v.i local.x\n"
      "push.e 3\nconv.i.v\ncall.i scr_loc 1\n"
      "push.e 2\nconv.i.v\ncall.i scr_loc 1\nadd.v.v\n"
      "push.v local.x\nadd.v.v\nret.v\n";
  // scr_sum (a): x = a, plus scr_sum (a - 1) while a > 0; calls 200 deep
  // outgrow the loop's first room for callers and locals.
  const char* sum =
      "        push.v self.argument0\n"
      "        pop.v.v local.x\n"
      "        push.v self.argument0\n"
      "        push.e 0\n"
      "        sgt.i.v\n"
      "        bf done\n"
      "        push.v local.x\n"
      "        push.v self.argument0\n"
      "        push.e 1\n"
      "        sub.i.v\n"
      "        call.i scr_sum 1\n"
      "        add.v.v\n"
      "        pop.v.v local.x\n"
      "done:   push.v local.x\n"
      "        ret.v\n";
  const char* deep = "push.e 200\nconv.i.v\ncall.i scr_sum 1\nret.v\n";
  LoadGame({{"scr_loc", loc}, {"main", main}, {"scr_sum", sum}, {"deep", deep}}, {{"scr_loc", 0}, {"scr_sum", 2}});
  // Calls entered by the loop itself, then by the call instruction's handler
  // (which the call trace takes).
  for (const uint8_t trace : {0, 1}) {
    g_VMState.callTrace = trace;
    RValue result = RunEntry(1);
    RValue total = RunEntry(3);
    g_VMState.callTrace = 0;
    EXPECT_EQ(result.val, 35 + 25 + 7) << int(trace);
    EXPECT_EQ(total.val, 200 * 201 / 2) << int(trace);
    RValue_Free(&result);
  }

  // More locals than slot numbers: the rest are searched for.
  std::string many;
  for (int k = 0; k < 300; ++k) many += "push.e " + std::to_string(k) + "\npop.v.i local.v" + std::to_string(k) + "\n";
  many += "push.v local.v0\n";
  for (int k = 1; k < 300; ++k) many += "push.v local.v" + std::to_string(k) + "\nadd.v.v\n";
  EXPECT_EQ(RunReal(many), 299 * 300 / 2);
}

TEST_F(VMSequenceTest, SequencesThatFailReportAsTheInstructionsDo) {
  // Division by zero inside x op k and x = x op k.
  std::string text = RunError("push.d 7\npop.v.d local.x\npush.v local.x\npush.e 0\ndiv.i.v");
  EXPECT_NE(text.find("DoDiv :: Divide by zero"), std::string::npos) << text;
  text = RunError("push.d 7\npop.v.d local.x\npush.v local.x\npush.e 0\ndiv.i.v\npop.v.v local.x");
  EXPECT_NE(text.find("DoDiv :: Divide by zero"), std::string::npos) << text;
  // A text in x += k.
  text = RunError("push.s \"ab\"\npop.v.s local.x\npush.v local.x\npush.e 1\nadd.i.v\npop.v.v local.x");
  EXPECT_NE(text.find("DoAdd :: Execution Error"), std::string::npos) << text;
  // An unset variable when reading one is an error.
  g_GameOptions.uninitialisedAreErrors = 1;
  text = RunError("push.v local.never\npush.e 5\nadd.i.v");
  g_GameOptions.uninitialisedAreErrors = 0;
  EXPECT_NE(text.find("Push :: Execution Error - Variable Get -7.never("), std::string::npos) << text;
}

// mod and rem run in one step on reals in any operand form (value, double,
// integer); whole operands divide as integers. Each result must be, to the
// bit (the sign of a zero included), what the instruction's handler gives:
// the handler's result comes from the same operation with the divisor held
// as a 32-bit integer value, which the one-step form leaves to it.
TEST_F(VMSequenceTest, ModAndRemOfRealsMatchTheHandler) {
  // Around the ends of the 32-bit range, where a whole divisor's division
  // leaves 32-bit integers (by multiplications when the divisor is a
  // constant).
  const double lefts[] = {0.0,          -0.0,          7,          -7,           12,
                          -12,          1e15,          -9007199254740993.0,       1e300,
                          7.5,          -7.25,         2147483647, -2147483648,  2147483648.5,
                          -2147483648.75, 2147483648,  -2147483649,  -2147483647.5,
                          4294967296.0, 9007199254740992.0, NAN, INFINITY, -INFINITY};
  const int divisors[] = {1, -1, 2, 3, -3, 7, 13, 1000000007, 2147483647, -2147483647 - 1};
  for (const char* opcode : {"mod", "rem"}) {
    for (const double l : lefts) {
      for (const int r : divisors) {
        const std::string setup = "push.d " + number(l) + "\npop.v.d local.l\npush.d " + number(r) + "\npop.v.d local.r\n";
        const std::string handler = setup + "push.v local.l\npush.i " + std::to_string(r) +
                                    "\nconv.i.v\ncall.i test_int32 1\n" + opcode + ".v.v";
        const double expected = RunReal(handler);
        const std::string forms[] = {
            setup + "push.v local.l\npush.v local.r\n" + opcode + ".v.v",
            setup + "push.v local.l\npush.d " + number(r) + "\n" + opcode + ".d.v",
            setup + "push.v local.l\npush.i " + std::to_string(r) + "\n" + opcode + ".i.v",
            "push.d " + number(l) + "\npush.d " + number(r) + "\n" + opcode + ".d.d\nconv.d.v",
            "push.d " + number(l) + "\npush.i " + std::to_string(r) + "\n" + opcode + ".i.d\nconv.d.v",
            "push.d " + number(l) + "\nconv.d.v\npush.d " + number(r) + "\n" + opcode + ".d.v",
        };
        for (const std::string& form : forms) {
          EXPECT_EQ(bits(RunReal(form)), bits(expected)) << opcode << " " << l << ", " << r << "\n" << form;
        }
      }
    }
  }
  // Divisors that are no whole number: mod is fmod, rem truncates both.
  EXPECT_EQ(RunReal("push.d 7.5\npop.v.d local.l\npush.v local.l\npush.d 2.25\nmod.d.v"), std::fmod(7.5, 2.25));
  EXPECT_EQ(RunReal("push.d -7.5\npop.v.d local.l\npush.v local.l\npush.d 2.5\nrem.d.v"), -3);
  // Two integers stay an integer.
  EXPECT_EQ(RunReal("push.i -7\npush.i 3\nmod.i.i\nconv.i.v"), -1);
  EXPECT_EQ(RunReal("push.i -7\npush.i 3\nrem.i.i\nconv.i.v"), -2);
  EXPECT_EQ(RunReal("push.i -2147483648\npush.i -1\nrem.i.i\nconv.i.v"), -2147483648.0);
  EXPECT_EQ(RunReal("push.i -2147483648\npush.i -1\nmod.i.i\nconv.i.v"), 0);
  // Divisors the handler calls zero, and texts, are its errors.
  struct Failure {
    const char* code;
    const char* text;
  };
  const Failure failures[] = {
      {"push.d 1\npop.v.d local.l\npush.v local.l\npush.d 1e-11\nmod.d.v", "DoMod :: Divide by zero"},
      {"push.d 1\npop.v.d local.l\npush.v local.l\npush.d 0.5\nrem.d.v", "DoRem :: Divide by zero"},
      {"push.i 1\npush.i 0\nmod.i.i", "DoMod :: Divide by zero"},
      {"push.i 1\npush.i 0\nrem.i.i", "DoRem :: Divide by zero"},
      {"push.s \"ab\"\npop.v.s local.l\npush.v local.l\npush.d 2\nmod.d.v", "DoMod :: Execution Engine"},
  };
  for (const Failure& f : failures) {
    const std::string text = RunError(f.code);
    EXPECT_NE(text.find(f.text), std::string::npos) << f.code << "\n" << text;
  }
}

// (x op k) mod k2 and a op2 (b op1 c) stored into a variable run in one
// step; a branch between the instructions makes them run one by one.
TEST_F(VMSequenceTest, ChainedArithmeticMatchesTheInstructions) {
  const char* const ops[] = {"add", "sub", "mul", "div"};
  for (const double x : {7.0, -7.0, 2.5, -0.0, 1e300, 2147483647.0}) {
    for (const char* op : ops) {
      for (const double k : {7.0, -3.0, 0.5}) {
        for (const char* modRem : {"mod", "rem"}) {
          for (const double k2 : {13.0, -4.0, 2.5}) {
            const std::string head = "push.d " + number(x) + "\npop.v.d local.x\npush.v local.x\npush.d " +
                                     number(k) + "\n" + op + ".d.v\n";
            const std::string tail = "push.d " + number(k2) + "\n" + modRem + ".d.v";
            const double expected = RunReal(head + "b apart\napart: " + tail);
            EXPECT_EQ(bits(RunReal(head + tail)), bits(expected)) << x << " " << op << " " << k << " " << modRem
                                                                  << " " << k2;
          }
        }
      }
    }
  }
  const double values[] = {1.5, -2, 0.25};
  for (const char* op1 : ops) {
    for (const char* op2 : ops) {
      std::string push;
      for (const double v : values) push += "push.d " + number(v) + "\nconv.d.v\n";
      const std::string first = std::string(op1) + ".v.v\n", second = std::string(op2) + ".v.v\npop.v.v local.t\n";
      const double expected = RunReal(push + first + "b apart\napart: " + second + "push.v local.t");
      EXPECT_EQ(bits(RunReal(push + first + second + "push.v local.t")), bits(expected)) << op1 << " " << op2;
    }
  }
  // Texts, a divisor of 0 and an array to store over take the instructions'
  // way.
  EXPECT_EQ(RunText("push.s \"ab\"\nconv.s.v\npush.s \"abc\"\nconv.s.v\npush.s \"def\"\nconv.s.v\n"
                    "add.v.v\nadd.v.v\npop.v.v local.t\npush.v local.t"),
            "ababcdef");
  const std::string zero = "push.d 1\nconv.d.v\npush.d 2\nconv.d.v\npush.d 0\nconv.d.v\ndiv.v.v\nadd.v.v\npop.v.v local.t";
  EXPECT_NE(RunError(zero).find("DoDiv :: Divide by zero"), std::string::npos);
  EXPECT_NE(RunError("push.d 1\npop.v.d local.x\npush.v local.x\npush.d 0\ndiv.d.v\npush.d 3\nmod.d.v")
                .find("DoDiv :: Divide by zero"),
            std::string::npos);
  EXPECT_NE(RunError("push.s \"ab\"\npop.v.s local.x\npush.v local.x\npush.d 2\nmul.d.v\npush.d 3\nmod.d.v")
                .find("DoMul :: Execution Error"),
            std::string::npos);
  EXPECT_EQ(RunReal("push.e 1\nconv.i.v\npush.e -7\npush.e 0\npop.v.v stack.t[]\npush.d 1\nconv.d.v\n"
                    "push.d 2\nconv.d.v\npush.d 3\nconv.d.v\nmul.v.v\nadd.v.v\npop.v.v local.t\npush.v local.t"),
            7);
}

// add, sub and mul of two integers (a packed array index) wrap as 32-bit
// integers do.
TEST_F(VMSequenceTest, IntegerArithmeticWraps) {
  EXPECT_EQ(RunReal("push.i 3\npush.i 32000\nmul.i.i\npush.i 5\nadd.i.i\nconv.i.v"), 96005);
  EXPECT_EQ(RunReal("push.i 2147483647\npush.i 1\nadd.i.i\nconv.i.v"), -2147483648.0);
  EXPECT_EQ(RunReal("push.i -2147483648\npush.i 1\nsub.i.i\nconv.i.v"), 2147483647);
  EXPECT_EQ(RunReal("push.i 65536\npush.i 65536\nmul.i.i\nconv.i.v"), 0);
}

TEST_F(VMSequenceTest, TextJoinsLeaveTheirSourcesAlone) {
  // The run's own blocks (the locals pool, taken by a unit with locals) exist from here on.
  RunReal("push.e 0\npop.v.i local.w\npush.e 0\nconv.i.v");
  const uint32_t blocks = MemoryManager::BlocksInUse();
  // t = a + b + a, then t == "abcdab", over a few rounds (the join reuses
  // room in its own block, never the variables' texts).
  const char* code =
      "        push.s \"ab\"\n"
      "        pop.v.s local.a\n"
      "        push.s \"def\"\n"
      "        pop.v.s local.b\n"
      "        push.e 0\n"
      "        pop.v.i local.n\n"
      "        push.e 3\n"
      "again:  dup.i\n"
      "        push.e 0\n"
      "        sle.i.i\n"
      "        bt done\n"
      "        push.v local.a\n"
      "        push.v local.b\n"
      "        add.v.v\n"
      "        push.v local.a\n"
      "        add.v.v\n"
      "        pop.v.v local.t\n"
      "        push.v local.t\n"
      "        push.s \"abc\"\n"
      "        sgt.s.v\n"
      "        bf skip\n"
      "        push.v local.n\n"
      "        push.e 1\n"
      "        add.i.v\n"
      "        pop.v.v local.n\n"
      "skip:   push.e 1\n"
      "        sub.i.i\n"
      "        b again\n"
      "done:   popz.i\n"
      "        push.v local.t\n"
      "        push.v local.a\n"
      "        add.v.v\n"
      "        push.v local.b\n"
      "        add.v.v\n"
      "        push.v local.n\n"
      "        conv.v.s\n"
      "        conv.s.v\n"
      "        add.v.v\n";
  EXPECT_EQ(RunText(code), "abdefababdef3");
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  // t = t + a + t twice: t is one of the parts of its own new text.
  const char* self =
      "push.s \"ab\"\npop.v.s local.a\npush.s \"def\"\npop.v.s local.t\n"
      "push.v local.t\npush.v local.a\nadd.v.v\npush.v local.t\nadd.v.v\npop.v.v local.t\n"
      "push.v local.t\npush.v local.a\nadd.v.v\npush.v local.t\nadd.v.v\npop.v.v local.t\n"
      "push.v local.t\n";
  EXPECT_EQ(RunText(self), "defabdefabdefabdef");
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  // A text compared with a string of the table, equal and not.
  EXPECT_EQ(RunReal("push.s \"abc\"\npop.v.s local.t\npush.v local.t\npush.s \"abc\"\nseq.s.v\nconv.b.v"), 1);
  EXPECT_EQ(RunReal("push.s \"abc\"\npop.v.s local.t\npush.v local.t\npush.s \"ab\"\nsle.s.v\nconv.b.v"), 0);
  EXPECT_EQ(RunReal("push.s \"\"\npop.v.s local.t\npush.v local.t\npush.s \"\"\nseq.s.v\nconv.b.v"), 1);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}


// a[i, j] with the packed index i * 32000 + j worked out from two variables.
std::string Store2(const char* array, const std::string& value) {
  return std::string(value) + "\npush.e -7\npush.v local.i\nconv.v.i\npush.i 32000\nmul.i.i\npush.v local.j\n"
                              "conv.v.i\nadd.i.i\npop.v.v stack." + array + "[]\n";
}
std::string Load2(const char* array) {
  return std::string("push.e -7\npush.v local.i\nconv.v.i\npush.i 32000\nmul.i.i\npush.v local.j\nconv.v.i\n"
                     "add.i.i\npush.v stack.") + array + "[]\n";
}
std::string At(double i, double j) {
  return "push.d " + std::to_string(i) + "\npop.v.d local.i\npush.d " + std::to_string(j) + "\npop.v.d local.j\n";
}

TEST_F(VMSequenceTest, ArrayElementsAtTwoIndexes) {
  // Rows grow on the first writes, then the writes and reads are in place;
  // indexes are truncated as conv.v.i truncates them.
  const std::string fill = At(0, 0) + Store2("a", "push.e 1\nconv.i.v") + At(2, 3) + Store2("a", "push.e 23\nconv.i.v") +
                           At(2.9, 1.5) + Store2("a", "push.e 21\nconv.i.v");
  EXPECT_EQ(RunReal(fill + At(2, 3) + Load2("a") + At(2, 1) + Load2("a") + "add.v.v\n" + At(0, 0) + Load2("a") +
                    "add.v.v"),
            23 + 21 + 1);
  EXPECT_EQ(RunReal(fill + At(2, 0) + Load2("a")), 0);  // filled with 0 when the row grew
  // b = a, then b[2, 3] = 5: b takes a private copy, a is unchanged.
  EXPECT_EQ(RunReal(fill + "push.v local.a\npop.v.v local.b\n" + At(2, 3) + Store2("b", "push.e 5\nconv.i.v") +
                    Load2("a")),
            23);
  // The owner grows the array it shares: b sees the new element. A holder
  // that is not the owner grows a private copy: a has no row 5.
  const std::string share = fill + "push.v local.a\npop.v.v local.b\n" + At(5, 4);
  EXPECT_EQ(RunReal(share + Store2("a", "push.e 7\nconv.i.v") + Load2("b")), 7);
  EXPECT_EQ(RunReal(share + Store2("b", "push.e 7\nconv.i.v") + Load2("b")), 7);
  // s = s + a[i, j] and s = s - a[i, j] in one step.
  const std::string sum = "push.v local.s\n" + Load2("a") + "add.v.v\npop.v.v local.s\n";
  const std::string dif = "push.v local.s\n" + Load2("a") + "sub.v.v\npop.v.v local.s\n";
  EXPECT_EQ(RunReal(fill + "push.d 0.5\npop.v.d local.s\n" + At(2, 3) + sum + sum + At(0, 0) + dif +
                    "push.v local.s"),
            0.5 + 23 + 23 - 1);
  // A text index is converted by the instructions ("abc" is 0).
  EXPECT_EQ(RunReal(fill + "push.s \"abc\"\npop.v.s local.j\n" + Load2("a")), 0);
  // Reads past a row are the instructions' errors.
  struct Failure {
    std::string code;
    const char* text;
  };
  const Failure failures[] = {
      {fill + At(1, 0) + Load2("a"), "Variable Index [1,0] out of range"},
      {fill + At(2, 9) + Load2("a"), "Variable Index [2,9] out of range"},
      // A write at a negative row or column stores nothing and is an error.
      {At(-1, 0) + Store2("a", "push.e 5\nconv.i.v"),
       "Pop :: Execution Error - Variable Index [-1,0] out of range [0,-1] - -7.a("},
      {fill + At(0, -3) + Store2("a", "push.e 5\nconv.i.v"),
       "Pop :: Execution Error - Variable Index [0,-3] out of range [3,1] - -7.a("},
      {fill + "push.d 0\npop.v.d local.s\n" + At(2, 9) + sum, "Variable Index [2,9] out of range"},
      // The one-step sum leaves texts to the instructions.
      {fill + "push.s \"ab\"\npop.v.s local.s\n" + At(2, 3) + sum, "DoAdd :: Execution Error"},
      {fill + At(2, 3) + Store2("a", "push.s \"ab\"\nconv.s.v") + "push.d 0\npop.v.d local.s\n" + sum,
       "DoAdd :: Execution Error"},
  };
  for (const Failure& f : failures) {
    const std::string text = RunError(f.code);
    EXPECT_NE(text.find(f.text), std::string::npos) << f.code << "\n" << text;
  }
}

// for (i = 0; i < rows; i += 1) for (j = 0; j < columns; j += 1)
// a[i, j] = i + j + r; then s += a[i, j] over the same grid. The constants
// and the operations' types as the compiler writes them (k "e", t "i") or as
// another producer does (k "d", t "d"); labels start with tag.
std::string Grid(const std::string& k, const std::string& t, const std::string& tag, int rows, int columns) {
  const std::string R = std::to_string(rows), C = std::to_string(columns);
  auto loop = [&](const std::string& name, const std::string& var, const std::string& limit,
                  const std::string& body) {
    const std::string top = tag + name, end = tag + name + "_end";
    return "push." + k + " 0\npop.v." + t + " local." + var + "\n" + top + ": push.v local." + var + "\npush." + k +
           " " + limit + "\nslt." + t + ".v\nbf " + end + "\n" + body + "push.v local." + var + "\npush." + k +
           " 1\nadd." + t + ".v\npop.v.v local." + var + "\nb " + top + "\n" + end + ": ";
  };
  const std::string fill = Store2("a", "push.v local.i\npush.v local.j\nadd.v.v\npush.v local.r\nadd.v.v");
  const std::string sum = "push.v local.s\n" + Load2("a") + "add.v.v\npop.v.v local.s\n";
  return loop("fill", "i", R, loop("fill_j", "j", C, fill)) + loop("sum", "i", R, loop("sum_j", "j", C, sum));
}

// Each fast path of the two-index access against the instructions alone:
// the grid filled and summed by loops in both producers' forms, indexes at
// and past the edges, values that are no reals, and shared arrays.
TEST_F(VMSequenceTest, TwoIndexAccessByRowAndColumn) {
  const std::string start = "push.d 0\npop.v.d local.s\npush.d 0.5\npop.v.d local.r\n";
  // sum over 3 x 4 of i + j + 0.5, once and twice (the second pass writes
  // in place).
  for (const auto& [k, t] : {std::pair{"e", "i"}, std::pair{"d", "d"}}) {
    EXPECT_EQ(RunReal(start + Grid(k, t, "a", 3, 4) + "push.v local.s"), 36) << k;
    EXPECT_EQ(RunReal(start + Grid(k, t, "a", 3, 4) + Grid(k, t, "b", 3, 4) + "push.v local.s"), 72) << k;
    // The rows grew one element at a time; each shows its written length.
    RValue a = Run(start + Grid(k, t, "a", 3, 40) + "push.v local.a");
    ASSERT_EQ(RValue_Kind(&a), VALUE_ARRAY);
    ASSERT_EQ(a.pArray->rowCount, 3);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(a.pArray->pRows[row].length, 40) << row;
    RValue_Free(&a);
  }

  // a[i, j] = top + y in one step, with y a variable.
  auto storeSum = [](const char* array, const char* top) {
    return Store2(array, std::string(top) + "\npush.v local.y\nadd.v.v");
  };
  const std::string fill = At(2, 3) + Store2("a", "push.e 23\nconv.i.v") + At(0, 0) +
                           Store2("a", "push.e 1\nconv.i.v") + "push.d 0.25\npop.v.d local.y\n";
  struct Case {
    const char* what;
    std::string code;
    double expected;
  };
  const Case cases[] = {
      {"top + y", fill + At(1, 2) + storeSum("a", "push.d 4\nconv.d.v") + Load2("a"), 4.25},
      // Row 1, column -1 is the packed index 31999: row 0, column 31999.
      {"a[1, -1]", fill + At(1, -1) + Store2("a", "push.e 5\nconv.i.v") + "push.e -7\npush.i 31999\npush.v stack.a[]",
       5},
      {"a[1, -1] = top + y",
       fill + At(1, -1) + storeSum("a", "push.d 4\nconv.d.v") + "push.e -7\npush.i 31999\npush.v stack.a[]", 4.25},
      // Reals are truncated toward zero: -0.5 is row 0.
      {"a[-0.5, 0.9]", fill + At(-0.5, 0.9) + Load2("a"), 1},
      {"a[40000, 2]", fill + At(40000, 2) + Store2("a", "push.e 6\nconv.i.v") + Load2("a"), 6},
      // A text index converts as conv.v.i converts it.
      {"a[2, \"12.5\"]",
       fill + At(2, 12) + Store2("a", "push.e 7\nconv.i.v") + "push.s \"12.5\"\npop.v.s local.j\n" + Load2("a"), 7},
      {"a[i, j] = top + y, j a text",
       fill + At(2, 0) + "push.s \"12.5\"\npop.v.s local.j\n" + storeSum("a", "push.d 4\nconv.d.v") + At(2, 12) +
           Load2("a"),
       4.25},
      {"an undefined index",
       fill + At(0, 0) + "call.i test_undefined 0\npop.v.v local.j\n" + Load2("a"), 1},
      // b = a: the owner's one-step writes are seen by b, b's are its own.
      {"owner writes", fill + "push.v local.a\npop.v.v local.b\n" + At(2, 3) + storeSum("a", "push.d 4\nconv.d.v") +
                           Load2("b"),
       4.25},
      {"holder writes", fill + "push.v local.a\npop.v.v local.b\n" + At(2, 3) + storeSum("b", "push.d 4\nconv.d.v") +
                            Load2("a"),
       23},
      // s += an element that is a 32-bit integer takes the instructions' way.
      {"s += an integer element",
       fill + At(1, 1) + Store2("a", "push.e 5\nconv.i.v\ncall.i test_int32 1") + "push.d 0.5\npop.v.d local.s\n" +
           "push.v local.s\n" + Load2("a") + "add.v.v\npop.v.v local.s\npush.v local.s",
       5.5},
  };
  for (const Case& c : cases) EXPECT_EQ(RunReal(c.code), c.expected) << c.what;
  // A real written over a text element releases the text (run twice: the
  // first run decodes the unit).
  const std::string overText = fill + At(1, 1) + Store2("a", "push.s \"ab\"\nconv.s.v") +
                               storeSum("a", "push.d 4\nconv.d.v") + Load2("a");
  EXPECT_EQ(RunReal(overText), 4.25);
  const uint32_t blocks = MemoryManager::BlocksInUse();
  EXPECT_EQ(RunReal(overText), 4.25);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  // Texts take the instructions' way: joined into the element, or refused.
  EXPECT_EQ(RunText(fill + "push.s \"def\"\npop.v.s local.y\n" + At(1, 1) + storeSum("a", "push.s \"ab\"\nconv.s.v") +
                    Load2("a")),
            "abdef");

  struct Failure {
    const char* what;
    std::string code;
    const char* text;
  };
  const Failure failures[] = {
      {"a[-1, 0] = top + y", fill + At(-1, 0) + storeSum("a", "push.d 4\nconv.d.v"),
       "Pop :: Execution Error - Variable Index [-1,0] out of range [3,-1]"},
      {"a[-1, 0]", fill + At(-1, 0) + Load2("a"), "Push :: Execution Error - Variable Index [-1,0] out of range [3,-1]"},
      {"a[i, j] = text + y", fill + At(1, 1) + storeSum("a", "push.s \"ab\"\nconv.s.v"), "DoAdd :: Execution Error"},
  };
  for (const Failure& f : failures) {
    const std::string text = RunError(f.code);
    EXPECT_NE(text.find(f.text), std::string::npos) << f.what << "\n" << text;
  }
}

// The step of a loop and the jump back to its test run at once, whether the
// test reads the stepped variable or another one.
TEST_F(VMSequenceTest, LoopStepAndTestInOneStep) {
  EXPECT_EQ(RunReal(kLoop), 80);
  // while (n < 3) { n += 1; k += 2; }: the jump follows k's step, the test reads n.
  const char* other =
      "        push.e 0\n"
      "        pop.v.i local.n\n"
      "        push.e 0\n"
      "        pop.v.i local.k\n"
      "test:   push.v local.n\n"
      "        push.e 3\n"
      "        slt.i.v\n"
      "        bf done\n"
      "        push.v local.n\n"
      "        push.e 1\n"
      "        add.i.v\n"
      "        pop.v.v local.n\n"
      "        push.v local.k\n"
      "        push.e 2\n"
      "        add.i.v\n"
      "        pop.v.v local.k\n"
      "        b test\n"
      "done:   push.v local.k\n";
  EXPECT_EQ(RunReal(other), 6);
  // x from 0 by 0.1 while x < 0.3: the new x is tested with the epsilon
  // (0.1 + 0.1 + 0.1 is 0.30000000000000004, not below 0.3).
  const char* fractions =
      "        push.d 0\n"
      "        pop.v.d local.x\n"
      "        push.d 0\n"
      "        pop.v.d local.n\n"
      "test:   push.v local.x\n"
      "        push.d 0.3\n"
      "        slt.d.v\n"
      "        bf done\n"
      "        push.v local.n\n"
      "        push.d 1\n"
      "        add.d.v\n"
      "        pop.v.v local.n\n"
      "        push.v local.x\n"
      "        push.d 0.1\n"
      "        add.d.v\n"
      "        pop.v.v local.x\n"
      "        b test\n"
      "done:   push.v local.n\n";
  EXPECT_EQ(RunReal(fractions), 3);
  // Counting loops, each jump spent from the branch budget as the
  // instructions spend it: the test's branch taken to leave (bf) or to enter
  // the body (bt), a counter that starts between whole numbers, and one that
  // holds a 32-bit integer (the instructions' way).
  auto counting = [](const char* start, const char* branch) {
    const bool bt = std::strcmp(branch, "bt") == 0;
    return std::string(start) + "\npop.v.v local.i\npush.e 0\npop.v.i local.n\n" +
           "test:   push.v local.i\npush.e 4\nslt.i.v\n" + (bt ? "bt body\nb done\n" : "bf done\n") +
           "body:   push.v local.n\npush.e 1\nadd.i.v\npop.v.v local.n\n"
           "        push.v local.i\npush.e 1\nadd.i.v\npop.v.v local.i\nb test\n"
           "done:   push.v local.n\n";
  };
  struct Loop {
    const char* what;
    std::string code;
    double count;
    int64_t jumps;
  };
  const Loop loops[] = {
      {"bf", counting("push.e 0\nconv.i.v", "bf"), 4, 5},
      {"bt", counting("push.e 0\nconv.i.v", "bt"), 4, 9},
      {"from 0.5", counting("push.d 0.5\nconv.d.v", "bf"), 4, 5},
      {"from -3.5", counting("push.d -3.5\nconv.d.v", "bt"), 8, 17},
      {"from 4", counting("push.e 4\nconv.i.v", "bf"), 0, 1},
      {"an integer", counting("push.e 1\nconv.i.v\ncall.i test_int32 1", "bf"), 3, 4},
  };
  for (const Loop& loop : loops) {
    g_VMBranchBudget = 1000;
    EXPECT_EQ(RunReal(loop.code), loop.count) << loop.what;
    EXPECT_EQ(1000 - g_VMBranchBudget, loop.jumps) << loop.what;
    // One jump short, the last one (the test's, or the jump back) stops the
    // run with its error.
    g_VMBranchBudget = loop.jumps - 1;
    EXPECT_NE(RunError(loop.code).find("Branch budget of the run spent"), std::string::npos) << loop.what;
    g_VMBranchBudget = INT64_MAX;
  }
}

// x = x + "text" appends to x's own text; any other x is left to the
// instructions.
TEST_F(VMSequenceTest, TextAppendedToAVariable) {
  const std::string append = "push.v local.t\npush.s \"ab\"\nadd.s.v\npop.v.v local.t\n";
  EXPECT_EQ(RunText("push.s \"abc\"\npop.v.s local.t\n" + append + append + "push.v local.t"), "abcabab");
  // u = t + "ab" leaves t alone.
  EXPECT_EQ(RunText("push.s \"abc\"\npop.v.s local.t\npush.v local.t\npush.s \"ab\"\nadd.s.v\npop.v.v local.u\n"
                    "push.v local.t\npush.v local.u\nadd.v.v"),
            "abcabcab");
  const uint32_t blocks = MemoryManager::BlocksInUse();
  RunText("push.s \"abc\"\npop.v.s local.t\n" + append + "push.v local.t");
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  // A real, or a variable never set, takes the instructions' way.
  std::string text = RunError("push.d 1\npop.v.d local.t\n" + append);
  EXPECT_NE(text.find("DoAdd :: Execution Error"), std::string::npos) << text;
  text = RunError(append);
  EXPECT_NE(text.find("DoAdd :: Execution Error"), std::string::npos) << text;
}

// x = "text" copies the text into x's own block when it fits; appends
// to it grow its block. Texts of every length across the blocks' sizes come
// out whole (ASan reports a write past a block), and nothing is left behind.
TEST_F(VMSequenceTest, TextConstantsAssignedAndAppended) {
  // The run's own blocks (the locals pool, taken by a unit with locals) exist from here on.
  RunReal("push.e 0\npop.v.i local.w\npush.e 0\nconv.i.v");
  const uint32_t blocks = MemoryManager::BlocksInUse();
  const std::string abc = "push.v local.t\npush.s \"abc\"\nadd.s.v\npop.v.v local.t\n";
  const std::string ab = "push.v local.t\npush.s \"ab\"\nadd.s.v\npop.v.v local.t\n";
  // t = "" then count appends, "abc" and "ab" in turn or "ab" alone; then
  // t = "def" and the same appends again, in the block the first round grew.
  for (const bool alone : {false, true}) {
    for (int count = 0; count <= 60; ++count) {
      const auto part = [alone](int k) { return alone || k % 2 == 1; };
      std::string code = "push.s \"\"\npop.v.s local.t\n", expected;
      for (int k = 0; k < count; ++k) {
        code += part(k) ? ab : abc;
        expected += part(k) ? "ab" : "abc";
      }
      const std::string first = code + "push.v local.t";
      code += "push.s \"def\"\npop.v.s local.t\n";
      std::string again = "def";
      for (int k = 0; k < count; ++k) {
        code += part(k) ? ab : abc;
        again += part(k) ? "ab" : "abc";
      }
      EXPECT_EQ(RunText(first), expected) << count;
      EXPECT_EQ(RunText(code + "push.v local.t"), again) << count;
    }
  }
  // a + a + u, u a variable's text of every length up to 41 bytes: the
  // first sum's block has room for u up to 27 characters.
  for (int count = 0; count <= 20; ++count) {
    std::string code = "push.s \"\"\npop.v.s local.u\npush.s \"ab\"\npop.v.s local.a\n", expected = "abab";
    for (int k = 0; k < count; ++k) {
      code += "push.v local.u\npush.s \"ab\"\nadd.s.v\npop.v.v local.u\n";
      expected += "ab";
    }
    EXPECT_EQ(RunText(code + "push.v local.a\npush.v local.a\nadd.v.v\npush.v local.u\nadd.v.v"), expected) << count;
  }
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  // A long text, then a short constant over it (its block is not kept).
  std::string longText = "push.s \"\"\npop.v.s local.t\n";
  for (int k = 0; k < 200; ++k) longText += abc;
  EXPECT_EQ(RunText(longText + "push.s \"ab\"\npop.v.s local.t\n" + ab + "push.v local.t"), "abab");
  struct Case {
    const char* what;
    const char* code;
    const char* expected;
  };
  const Case cases[] = {
      // u holds its own copy of t: t's changes in place leave it alone.
      {"u = t, t appended and assigned",
       "push.s \"abc\"\npop.v.s local.t\npush.v local.t\npop.v.v local.u\npush.v local.t\npush.s \"ab\"\n"
       "add.s.v\npop.v.v local.t\npush.v local.u\npush.v local.t\nadd.v.v\npop.v.v local.w\n"
       "push.s \"def\"\npop.v.s local.t\npush.v local.w\npush.v local.u\nadd.v.v\npush.v local.t\nadd.v.v",
       "abcabcababcdef"},
      {"t a real", "push.d 1\npop.v.d local.t\npush.s \"abc\"\npop.v.s local.t\npush.v local.t", "abc"},
      {"t never set", "push.s \"abc\"\npop.v.s local.t\npush.v local.t", "abc"},
      {"t an array", "push.e 1\nconv.i.v\npush.e -7\npush.e 0\npop.v.v stack.t[]\npush.s \"abc\"\npop.v.s local.t\n"
                     "push.v local.t",
       "abc"},
      // t's copy of a's text has a block of its exact size, too small.
      {"t a copy as long as the text", "push.s \"ab\"\npop.v.s local.a\npush.v local.a\npop.v.v local.t\n"
                                       "push.s \"abc\"\npop.v.s local.t\npush.v local.t", "abc"},
      {"t a text, then the empty text", "push.s \"abc\"\npop.v.s local.t\npush.s \"\"\npop.v.s local.t\npush.v local.t", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RunText(c.code), c.expected) << c.what;
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

// A text built by many appends moves to a larger block now and then, each
// by half again, not every few appends.
TEST_F(VMSequenceTest, TextsBuiltByAppendsGrowByHalves) {
  const char* code =
      "        push.s \"\"\n"
      "        pop.v.s local.t\n"
      "        push.e 3000\n"
      "again:  dup.i\n"
      "        push.e 0\n"
      "        sle.i.i\n"
      "        bt done\n"
      "        push.v local.t\n"
      "        push.s \"ab\"\n"
      "        add.s.v\n"
      "        pop.v.v local.t\n"
      "        push.e 1\n"
      "        sub.i.i\n"
      "        b again\n"
      "done:   popz.i\n"
      "        push.v local.t\n";
  const uint32_t before = MemoryManager::Mark().serial;
  const std::string text = RunText(code);
  const uint32_t blocks = MemoryManager::Mark().serial - before;
  EXPECT_EQ(text.size(), 6000u);
  EXPECT_EQ(text.find_first_not_of("ab"), std::string::npos);
  EXPECT_EQ(text.substr(5990), "ababababab");
  // The unit's own blocks and about 15 growths from 32 to 6001 bytes.
  EXPECT_LT(blocks, 60u);
}

// Comparisons of a variable's text with a constant that shares its start.
TEST_F(VMSequenceTest, TextsComparedWithAConstantOfTheSameStart) {
  struct Case {
    const char* t;
    const char* relation;
    double expected;
  };
  const Case cases[] = {
      {"ab", "seq", 0},  {"abc", "seq", 1}, {"abcab", "seq", 0}, {"ab", "slt", 1},  {"abcab", "slt", 0},
      {"abcab", "sgt", 1}, {"ab", "sne", 1}, {"abc", "sne", 0}, {"", "slt", 1},    {"", "seq", 0},
      {"abc", "sge", 1},  {"ab", "sge", 0},  {"abcab", "sle", 0}, {"abc", "sle", 1},
  };
  for (const Case& c : cases) {
    std::string code = "push.s \"\"\npop.v.s local.t\n";
    // t is made by appends, as a text built by a loop is.
    const std::string t = c.t;
    if (t == "ab") code += "push.v local.t\npush.s \"ab\"\nadd.s.v\npop.v.v local.t\n";
    if (t.rfind("abc", 0) == 0) code += "push.v local.t\npush.s \"abc\"\nadd.s.v\npop.v.v local.t\n";
    if (t == "abcab") code += "push.v local.t\npush.s \"ab\"\nadd.s.v\npop.v.v local.t\n";
    code += std::string("push.v local.t\npush.s \"abc\"\n") + c.relation + ".s.v\nconv.b.v";
    EXPECT_EQ(RunReal(code), c.expected) << c.t << " " << c.relation << " abc";
  }
}

// A unit keeps the texts of its string constants from its first run: run
// again after the game file's strings changed, it reads the new texts; with
// constants of code compiled at run time, it keeps reading them while more
// code is compiled (the table of their texts grows and moves).
TEST_F(VMSequenceTest, StringConstantsFollowTheStringTables) {
  const std::string text =
      "        push.s \"abc\"\n"
      "        pop.v.s local.t\n"
      "        push.v local.t\n"
      "        push.s \"ab\"\n"
      "        add.s.v\n"
      "        pop.v.v local.t\n"
      "        push.v local.t\n"
      "        push.s \"def\"\n"
      "        slt.s.v\n"
      "        bf done\n"
      "        push.v local.t\n"
      "        push.s \"ab\"\n"
      "        add.s.v\n"
      "        pop.v.v local.t\n"
      "done:   push.v local.t\n";
  auto run = [](VMBuffer* buffer) {
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    VM_Execute("test", nullptr, nullptr, buffer, &result, nullptr, nullptr);
    std::string s = RValue_Kind(&result) == VALUE_STRING && result.pString != nullptr ? result.pString : "?";
    RValue_Free(&result);
    return s;
  };
  std::vector<uint8_t> code = Assemble(text);
  VMBuffer buffer(code.data(), int32_t(code.size()), false);
  VM_ForgetVerified();
  EXPECT_EQ(run(&buffer), "abcabab");
  EXPECT_EQ(run(&buffer), "abcabab");
  // The same indices name other texts now; the old image is gone.
  PackGame game;
  game.header.name = "VM";
  game.strings = vm_test::TestStrings();
  game.strings[0] = "xyz";
  game.strings[2] = "12";
  vm_test::UseImage(Pack_WriteGame(game));
  ASSERT_EQ(Header_Scan(g_GameFile.pImage, g_GameFile.imageSize), 1);
  EXPECT_EQ(run(&buffer), "xyz12");

  // The constants as strings of compiled code.
  PackCodeUnit unit = vm_test::AssembleUnit("test", text, VariableId);
  for (const PackRef& ref : unit.strings) {
    const uint32_t operand = Code_String_Add(ref.name.c_str());
    std::memcpy(&unit.code[ref.offset + 4], &operand, 4);
  }
  VMBuffer compiled(unit.code.data(), int32_t(unit.code.size()), false);
  EXPECT_EQ(run(&compiled), "abcabab");
  for (int k = 0; k < 1000; ++k) Code_String_Add(("more " + std::to_string(k)).c_str());
  EXPECT_EQ(run(&compiled), "abcabab");
  Code_String_Free();
}

// A buffer's decoded program is kept between runs while the buffer is not
// written: one written in place and marked changed, and a new buffer made at
// the place of an old one over the same data and size, run their new code.
TEST_F(VMSequenceTest, ABufferWrittenAgainRunsItsNewCode) {
  auto run = [](VMBuffer* buffer) {
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    VM_Execute("test", nullptr, nullptr, buffer, &result, nullptr, nullptr);
    const double value = RValue_Kind(&result) == VALUE_REAL ? result.val : -1.0;
    RValue_Free(&result);
    return value;
  };
  std::vector<uint8_t> code = Assemble("push.d 1\nconv.d.v");
  const std::vector<uint8_t> two = Assemble("push.d 2\nconv.d.v");
  const std::vector<uint8_t> three = Assemble("push.d 3\nconv.d.v");
  ASSERT_EQ(code.size(), two.size());
  ASSERT_EQ(code.size(), three.size());
  const int32_t size = int32_t(code.size());
  VM_ForgetVerified();

  alignas(VMBuffer) unsigned char place[sizeof(VMBuffer)];
  VMBuffer* buffer = new (place) VMBuffer(code.data(), size, false);
  EXPECT_EQ(run(buffer), 1.0);
  EXPECT_EQ(run(buffer), 1.0);
  std::memcpy(code.data(), two.data(), code.size());
  VMBuffer_Changed(buffer);
  EXPECT_EQ(run(buffer), 2.0);
  EXPECT_EQ(run(buffer), 2.0);
  buffer->~VMBuffer();

  std::memcpy(code.data(), three.data(), code.size());
  buffer = new (place) VMBuffer(code.data(), size, false);
  EXPECT_EQ(run(buffer), 3.0);
  buffer->~VMBuffer();

  // A code object keeps its decoded program between its runs; bytes written
  // in place reach it all the same.
  std::memcpy(code.data(), two.data(), code.size());
  CCode* const unit = new CCode();
  unit->m_madeFromText = 1;
  unit->m_pName = "test";
  unit->m_pVMInstructions = new VMBuffer(code.data(), size, false);
  auto runUnit = [unit] {
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    VM_ExecuteCode(unit, nullptr, nullptr, &result);
    const double value = RValue_Kind(&result) == VALUE_REAL ? result.val : -1.0;
    RValue_Free(&result);
    return value;
  };
  EXPECT_EQ(runUnit(), 2.0);
  EXPECT_EQ(runUnit(), 2.0);
  std::memcpy(code.data(), three.data(), code.size());
  VMBuffer_Changed(unit->m_pVMInstructions);
  EXPECT_EQ(runUnit(), 3.0);
  delete unit;
}

// A script call keeps its callee's program at the call site; the script's
// bytes written in place reach the call all the same.
TEST_F(VMSequenceTest, AScriptWrittenAgainRunsItsNewCodeWhereCalled) {
  LoadGame({{"scr_one", "push.d 1\nconv.d.v\nret.v"}, {"main", "call.i scr_one 0\nret.v"}}, {{"scr_one", 0}});
  CCode* const main = Code_GetByIndex(Code_AddEntry(1, 0));
  auto runMain = [main] {
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    EXPECT_EQ(Code_Execute(nullptr, nullptr, main, &result), 1);
    const double value = RValue_Kind(&result) == VALUE_REAL ? result.val : -1.0;
    RValue_Free(&result);
    return value;
  };
  EXPECT_EQ(runMain(), 1.0);
  EXPECT_EQ(runMain(), 1.0);
  VMBuffer* const script = Script_Get(Script_Find("scr_one"))->GetCode()->m_pVMInstructions;
  const std::vector<uint8_t> two = Assemble("push.d 2\nconv.d.v\nret.v");
  ASSERT_EQ(int32_t(two.size()), script->m_size);
  std::memcpy(script->m_pData, two.data(), two.size());
  VMBuffer_Changed(script);
  EXPECT_EQ(runMain(), 2.0);
}

TEST_F(VMSequenceTest, ArrayElementsAtAVariablesIndex) {
  const std::string set = "push.e 0\npop.v.i local.i\npush.e 1\npop.v.i local.j\npush.e 2\npop.v.i local.k\n";
  const std::string fill = set + Store("a", "i", "push.e 10\nconv.i.v") + Store("a", "j", "push.e 11\nconv.i.v") +
                           Store("a", "k", "push.e 12\nconv.i.v");
  // Written once to grow the row, then in place.
  EXPECT_EQ(RunReal(fill + Store("a", "j", "push.e 21\nconv.i.v") + Load("a", "i") + Load("a", "j") + "add.v.v\n" +
                    Load("a", "k") + "add.v.v"),
            10 + 21 + 12);
  // b = a, then a[j] = 5: a is the owner and writes in place, b sees it.
  EXPECT_EQ(RunReal(fill + "push.v local.a\npop.v.v local.b\n" + Store("a", "j", "push.e 5\nconv.i.v") +
                    Load("b", "j")),
            5);
  // b = a, then b[j] = 5: b takes a private copy, a is unchanged.
  EXPECT_EQ(RunReal(fill + "push.v local.a\npop.v.v local.b\n" + Store("b", "j", "push.e 5\nconv.i.v") +
                    Load("a", "j")),
            11);
  // Texts in elements are copied out and released when replaced.
  EXPECT_EQ(RunText(set + Store("a", "i", "push.s \"ab\"\nconv.s.v") + Store("a", "i", "push.s \"def\"\nconv.s.v") +
                    Load("a", "i")),
            "def");
  // A read at an index past the row is the instructions' error.
  const std::string text = RunError(fill + "push.e 7\npop.v.i local.far\n" + Load("a", "far"));
  EXPECT_NE(text.find("Variable Index [0,7] out of range [1,3]"), std::string::npos) << text;
  // A holder whose array lost its owner becomes the owner by reading it.
  EXPECT_EQ(RunReal(fill + "push.v local.a\npop.v.v local.b\npush.e 0\npop.v.i local.a\n" + Load("b", "j") +
                    "popz.v\npush.v local.b\npop.v.v local.c\n" + Store("b", "j", "push.e 9\nconv.i.v") + Load("c", "j")),
            9);
}

TEST_F(VMSequenceTest, ArraysFilledAndSummedInLoops) {
  // for (i = 0; i < 5; i += 1) a[i] = i * r;  then  s -= a[i] for each i.
  const std::string fill =
      "        push.d 2.5\n"
      "        pop.v.d local.r\n"
      "        push.e 0\n"
      "        pop.v.i local.s\n"
      "        push.e 0\n"
      "        pop.v.i local.i\n"
      "fill:   push.v local.i\n"
      "        push.e 5\n"
      "        slt.i.v\n"
      "        bf sum\n"
      "        push.v local.i\n"
      "        push.v local.r\n"
      "        mul.v.v\n"
      "        push.e -7\n"
      "        push.v local.i\n"
      "        conv.v.i\n"
      "        pop.v.v stack.a[]\n"
      "        push.v local.i\n"
      "        push.e 1\n"
      "        add.i.v\n"
      "        pop.v.v local.i\n"
      "        b fill\n"
      "sum:    push.e 0\n"
      "        pop.v.i local.i\n"
      "again:  push.v local.i\n"
      "        push.e 5\n"
      "        slt.i.v\n"
      "        bf done\n"
      "        push.v local.s\n"
      "        push.e -7\n"
      "        push.v local.i\n"
      "        conv.v.i\n"
      "        push.v stack.a[]\n"
      "        sub.v.v\n"
      "        pop.v.v local.s\n"
      "        push.v local.i\n"
      "        push.e 1\n"
      "        add.i.v\n"
      "        pop.v.v local.i\n"
      "        b again\n"
      "done:   ";
  EXPECT_EQ(RunReal(fill + "push.v local.s\n"), -25);
  // Twice over the same array, grown on the first pass and written in place
  // on the second (r = 0.5 then): -25 - 5.
  const std::string twice =
      "push.e 0\npop.v.i local.pass\n" + fill +
      "push.v local.pass\npush.e 1\nadd.i.v\npop.v.v local.pass\n"
      "push.v local.pass\npush.e 2\nslt.i.v\nbf end\n"
      "push.e 0\npop.v.i local.i\npush.d 0.5\npop.v.d local.r\nb fill\n"
      "end:    push.v local.s\n";
  EXPECT_EQ(RunReal(twice), -30);
  // An element that holds a text, and an index past the row, take the
  // instructions' way and report as they do.
  std::string text = RunError(fill + "push.e 2\npop.v.i local.i\n" + Store("a", "i", "push.s \"ab\"\nconv.s.v") +
                              "push.v local.s\n" + Load("a", "i") + "sub.v.v\npop.v.v local.s");
  EXPECT_NE(text.find("DoSub :: Execution Engine - Cannot operate on string type"), std::string::npos) << text;
  text = RunError(fill + "push.v local.s\n" + Load("a", "i") + "sub.v.v\npop.v.v local.s");
  EXPECT_NE(text.find("Variable Index [0,5] out of range [1,5]"), std::string::npos) << text;
}

TEST_F(VMSequenceTest, VariablesOfSelfAndGlobalsInSequences) {
  CInstance* self = AddInstance(100001, 0);
  // self.v += 1 twice, global.total += self.v each time.
  const char* code =
      "push.e 0\npop.v.i global.total\n"
      "push.v self.v\npush.e 1\nadd.i.v\npop.v.v self.v\n"
      "push.v global.total\npush.v self.v\nadd.v.v\npop.v.v global.total\n"
      "push.v self.v\npush.e 1\nadd.i.v\npop.v.v self.v\n"
      "push.v global.total\npush.v self.v\nadd.v.v\npop.v.v global.total\n"
      "push.v global.total\n";
  EXPECT_EQ(RunReal(code, self), 3);
  EXPECT_EQ(RunReal("push.v self.v", self), 2);
  // Without a self the read is the instructions' error.
  const std::string text = RunError("push.v self.v\npush.e 1\nadd.i.v\npop.v.v self.v");
  EXPECT_NE(text.find("Push :: Execution Error - Variable Get -1.v("), std::string::npos) << text;
}

// Builtin variables of self (through self and through the globalvar code)
// read and written by the sequences: the getter and the setter run as the
// instructions alone run them (x keeps a float, the box follows x), and
// whatever the one-step way cannot take (a text, a divisor of zero, a
// variable that cannot be set, no self) gives the instructions' result.
TEST_F(VMSequenceTest, BuiltinsOfSelfInSequences) {
  CInstance* self = AddInstance(100001, 0);
  // x 10, hspeed 2, user fields vx 3 and third 1/3, global g 4.
  const std::string start =
      "push.e 10\npop.v.i self.x\npush.e 2\npop.v.i self.hspeed\npush.e 3\npop.v.i self.vx\n"
      "push.e 1\nconv.i.v\npush.e 3\nconv.i.v\ndiv.v.v\npop.v.v self.third\npush.e 4\npop.v.i global.g\n";
  struct Case {
    const char* what;
    const char* code;
    double expected;
  };
  const Case cases[] = {
      {"x = x + vx", "push.v self.x\npush.v self.vx\nadd.v.v\npop.v.v self.x\npush.v self.x", 13},
      {"x = x + vx, the globalvar code",
       "push.v globalvar.x\npush.v globalvar.vx\nadd.v.v\npop.v.v globalvar.x\npush.v globalvar.x", 13},
      {"x = x - vx", "push.v self.x\npush.v self.vx\nsub.v.v\npop.v.v self.x\npush.v self.x", 7},
      {"x = x + third keeps a float", "push.v self.x\npush.v self.third\nadd.v.v\npop.v.v self.x\npush.v self.x",
       double(float(10.0 + 1.0 / 3.0))},
      {"x = x / k keeps a float", "push.v self.x\npush.e 3\ndiv.i.v\npop.v.v self.x\npush.v self.x",
       double(float(10.0 / 3.0))},
      {"x = x * k", "push.v self.x\npush.d 0.5\nmul.d.v\npop.v.v self.x\npush.v self.x", 5},
      {"x = x - k, the globalvar code", "push.v globalvar.x\npush.e 4\nsub.i.v\npop.v.v globalvar.x\npush.v self.x", 6},
      {"x = x + hspeed (a builtin)", "push.v self.x\npush.v self.hspeed\nadd.v.v\npop.v.v self.x\npush.v self.x", 12},
      {"x = x + a global", "push.v self.x\npush.v global.g\nadd.v.v\npop.v.v self.x\npush.v self.x", 14},
      {"x = x + vx moves the box",
       "push.v self.x\npush.v self.vx\nadd.v.v\npop.v.v self.x\npush.v self.bbox_left", 13},
      {"x = x + k moves the box", "push.v self.x\npush.e 5\nadd.i.v\npop.v.v self.x\npush.v self.bbox_right", 15},
      {"y = y + vx moves the box",
       "push.e 20\npop.v.i self.y\npush.v self.y\npush.v self.vx\nadd.v.v\npop.v.v self.y\npush.v self.bbox_top", 23},
      {"x = y + vx (the other coordinate the target)",
       "push.e 20\npop.v.i self.y\npush.v self.y\npush.v self.vx\nadd.v.v\npop.v.v self.x\n"
       "push.v self.x\npush.v self.y\nsub.v.v",
       3},
      {"x = x + an absent field", "push.v self.x\npush.v self.absent\nadd.v.v\npop.v.v self.x\npush.v self.x", 10},
      {"x = x + a field made by the run", "push.e 7\npop.v.i self.made\npush.v self.x\npush.v self.made\nadd.v.v\n"
       "pop.v.v self.x\npush.v self.x", 17},
      {"vx = vx + k, the globalvar code",
       "push.v globalvar.vx\npush.e 2\nadd.i.v\npop.v.v globalvar.vx\npush.v self.vx", 5},
      {"x = x + declared, a globalvar's global",
       "push.v globalvar.x\npush.v globalvar.declared\nadd.v.v\npop.v.v globalvar.x\npush.v self.x", 15},
      {"declared = declared + k changes the global",
       "push.v globalvar.declared\npush.e 2\nmul.i.v\npop.v.v globalvar.declared\npush.v global.declared", 10},
      {"a text stored into x", "push.s \"12.5\"\npop.v.s self.x\npush.v self.x", 0},
      {"vx = x + vx (a field the target)",
       "push.v self.x\npush.v self.vx\nadd.v.v\npop.v.v self.vx\npush.v self.vx", 13},
      {"x > k and its branch",
       "push.v self.x\npush.e 9\nsgt.i.v\nbf no\npush.e 1\nconv.i.v\nret.v\nno: push.e 0\nconv.i.v\nret.v", 1},
      {"x > k and its branch, not taken",
       "push.v self.x\npush.e 10\nsgt.i.v\nbf no\npush.e 1\nconv.i.v\nret.v\nno: push.e 0\nconv.i.v\nret.v", 0},
  };
  // declared: a globalvar of 5; the field of self of that name stays 1.
  Variable_DeclareGlobal(VariableId("declared"));
  const std::string declared = "push.e 5\npop.v.i global.declared\npush.e 1\npop.v.i self.declared\n";
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RunReal(start + declared + c.code, self), c.expected) << c.what;
  EXPECT_EQ(RunReal("push.v self.declared", self), 1);

  // x and y against a constant by each relation, on both sides of the
  // epsilon and within it, with the branch taken on true and on false.
  const char* const relations[] = {"slt", "sle", "seq", "sne", "sge", "sgt"};
  for (int r = 0; r < 6; ++r) {
    for (const double k : {10.0 - 2e-5, 10.0 - 4e-6, 10.0 + 4e-6, 10.0 + 2e-5}) {
      const double d = 10.0 - k, e = g_MathEpsilon;
      const bool outcomes[] = {d < -e, d <= e, d >= -e && d <= e, d < -e || d > e, d >= -e, d > e};
      for (const char* coordinate : {"x", "y"}) {
        for (const char* branch : {"bt", "bf"}) {
          const std::string code = "push.e 10\npop.v.i self." + std::string(coordinate) + "\npush.v self." +
                                   coordinate + "\npush.d " + number(k) + "\n" + relations[r] + ".d.v\n" +
                                   branch + " yes\npush.e 0\nconv.i.v\nret.v\nyes: push.e 1\nconv.i.v\nret.v";
          const bool taken = outcomes[r] == (branch[1] == 't');
          EXPECT_EQ(RunReal(code, self), taken ? 1 : 0) << coordinate << " " << relations[r] << " " << k << " " << branch;
        }
      }
    }
  }

  // A text in a builtin: the one-step way leaves it to the instructions.
  RValue text = Run("push.s \"ab\"\npop.v.s self.keyboard_string\npush.s \"abc\"\npop.v.s self.s\n"
                    "push.v self.keyboard_string\npush.v self.s\nadd.v.v\npop.v.v self.keyboard_string\n"
                    "push.v self.keyboard_string",
                    self);
  ASSERT_EQ(RValue_Kind(&text), VALUE_STRING);
  EXPECT_STREQ(text.pString, "ababc");
  RValue_Free(&text);

  // Failures report what the instructions report.
  struct Failure {
    const char* what;
    const char* code;
    const char* error;
  };
  const Failure failures[] = {
      {"x / 0", "push.v self.x\npush.e 0\ndiv.i.v\npop.v.v self.x", "DoDiv :: Divide by zero"},
      {"x / a zero", "push.e 0\npop.v.i self.z\npush.v self.x\npush.v self.z\ndiv.v.v\npop.v.v self.x",
       "DoDiv :: Divide by zero"},
      {"x + a text", "push.s \"ab\"\npop.v.s self.s\npush.v self.x\npush.v self.s\nadd.v.v\npop.v.v self.x",
       "DoAdd :: Execution Error"},
      {"id = id + vx", "push.v self.id\npush.v self.vx\nadd.v.v\npop.v.v self.id",
       "Pop :: Execution Error - Variable set failed id - read only variable?"},
      {"id = id + k", "push.v self.id\npush.e 1\nadd.i.v\npop.v.v self.id",
       "Pop :: Execution Error - Variable set failed id - read only variable?"},
      {"id = k", "push.e 1\npop.v.i self.id", "Pop :: Execution Error - Variable set failed id - read only variable?"},
      {"a setter that refuses", "push.v self.test_refuses\npush.v self.vx\nadd.v.v\npop.v.v self.test_refuses",
       "Pop :: Execution Error - Variable set failed test_refuses - read only variable?"},
  };
  Variable_AddBuiltin("test_refuses", [](CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, 1); },
                      Variable_SetUnavailable);
  for (const Failure& f : failures) {
    const std::string text = RunError(start + f.code, self);
    EXPECT_NE(text.find(f.error), std::string::npos) << f.what << "\n" << text;
  }
  // Without a self, a read of x is the instructions' error.
  for (const char* code : {"push.v self.x\npush.e 1\nadd.i.v\npop.v.v self.x",
                           "push.v globalvar.x\npush.v global.g\nadd.v.v\npop.v.v globalvar.x",
                           "push.v self.x\npush.e 1\nslt.i.v\nbf e\ne: push.e 0"}) {
    const std::string text = RunError(code);
    EXPECT_NE(text.find("Push :: Execution Error - Variable Get"), std::string::npos) << code << "\n" << text;
  }
}

// The builtins of self inside a with are the with's instance's, other's
// the caller's, and self is the caller again after it.
TEST_F(VMSequenceTest, BuiltinsOfSelfInsideAWith) {
  CInstance* self = AddInstance(100001, 0);
  CInstance* a = AddInstance(100002, 1);
  CInstance* b = AddInstance(100003, 1);
  b->SetPosition(1.0f, 0.0f);
  const char* code =
      "        push.e 5\n"
      "        pop.v.i self.x\n"
      "        push.i 1\n"
      "        pushenv pe\n"
      // x = x + other.x, then x = x * 2, for each instance of object 1.
      "st:     push.v self.x\n"
      "        push.v other.x\n"
      "        add.v.v\n"
      "        pop.v.v self.x\n"
      "        push.v self.x\n"
      "        push.e 2\n"
      "        mul.i.v\n"
      "        pop.v.v self.x\n"
      "pe:     popenv st\n"
      "        push.v self.x\n"
      "        push.e 1\n"
      "        add.i.v\n"
      "        pop.v.v self.x\n"
      "        push.v self.x\n";
  EXPECT_EQ(RunReal(code, self), 6);
  EXPECT_EQ(a->m_x, 10.0f);
  EXPECT_EQ(b->m_x, 12.0f);
  EXPECT_EQ(self->m_x, 6.0f);
}

}  // namespace

// --- The memory manager's services for values --------------------------------------------

TEST(MemoryManagerGrow, KeepsContentsAndZeroesTheRest) {
  const uint32_t bytes = MemoryManager::BytesInUse();
  const uint32_t blocks = MemoryManager::BlocksInUse();
  auto* p = static_cast<char*>(MemoryManager::Alloc(8, __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(p, "abcdefg", 8);
  EXPECT_EQ(MemoryManager_Grow(p, 4, __FILE__, __LINE__), p);  // never shrinks
  auto* q = static_cast<char*>(MemoryManager_Grow(p, 100000, __FILE__, __LINE__));
  EXPECT_STREQ(q, "abcdefg");
  for (int i = 8; i < 100000; ++i) ASSERT_EQ(q[i], 0) << i;
  EXPECT_EQ(MemoryManager::GetSize(q), 100000u);
  EXPECT_EQ(MemoryManager::IsAllocated(q), 1);
  EXPECT_EQ(MemoryManager_OwnSize(q), 100000u);
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes + 100000u);
  MemoryManager::Free(q);
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  // Null grows into a new zero-filled block; a foreign pointer has no size.
  auto* r = static_cast<uint8_t*>(MemoryManager_Grow(nullptr, 16, __FILE__, __LINE__));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r[i], 0);
  MemoryManager::Free(r);
  void* foreign = std::malloc(64);
  EXPECT_EQ(MemoryManager_OwnSize(foreign), 0u);
  std::free(foreign);
}
