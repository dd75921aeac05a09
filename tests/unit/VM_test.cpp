/*
 * Runs small units of bytecode assembly on the virtual machine and compares what they leave
 * behind: a result, instance variables, the visit log, console text or the text of an error. Most
 * tests pass their assembly to Run or to RunReal, RunText and RunError, which build on it; a few
 * call VM_Execute or VM_VerifyCode directly to control the result slot or to stop after the check.
 * Variables stored on an instance last from one run to the next within a test, while the stack and
 * the locals do not. In a binary operator the first suffix is the type on top of the stack, the
 * right operand, so mod.i.d takes an integer divisor and a real beneath it.
 */
#include <memory>

#include "Files/Option/Option_Main.h"
#include "MemoryCheck_fixture.h"
#include "VM_fixture.h"

namespace {

using vm_test::ConsoleText;
using vm_test::VMFixture;
using vm_test::Visits;

// Adds the string table to the base fixture, so that push.s with one of the texts of TestStrings
// has an image to read from. A text outside that list fails while the unit is being assembled.
class VMTest : public VMFixture {
 protected:
  // The base SetUp must come first, because it installs the console capture and the error handler
  // that loading may need. The text is cleared last, so a test that compares the whole console
  // output sees nothing printed during setup.
  void SetUp() override {
    VMFixture::SetUp();
    LoadStrings();
    ConsoleText().clear();
  }
};

// --- Data operations ------------------------------------------------------------

struct RealCase {
  // Shown when the row fails, since the assembly alone does not say which rule it checks.
  const char* what;
  // Must end with a value of kind real on the stack, hence the closing conversion to v in rows
  // whose operation yields a plain number or truth value.
  const char* code;
  // Truth values are compared as 1 and 0.
  double expected;
};

// Covers the operators and conversions row by row. RunReal also checks the kind of each result, so
// a right number carried in the wrong kind fails too.
TEST_F(VMTest, ArithmeticComparisonAndConversionGiveTheSystemsNumbers) {
  // The left operand is pushed first. In the row 1.5 and 2 with sub.i.v, the integer 2 is on top
  // and the result is 1.5 - 2 = -0.5. The wrapping rows keep only the low bits: 2147483647 + 1
  // gives -2147483648, and 9223372036854775807 * 2 gives -2. Rounding goes toward zero for rem and
  // for and, so 6.9 and 3.2 become 6 and 3, whose common bits are 2.
  const RealCase cases[] = {
      {"-7 rem 2 as integers", "push.e -7\npush.e 2\nrem.i.i\nconv.i.v", -3},
      {"-7 rem 2 as reals", "push.d -7\npush.d 2\nrem.d.d\nconv.d.v", -3},
      {"7 div 2 as integers", "push.e 7\npush.e 2\ndiv.i.i\nconv.i.v", 3},
      {"7 rem 2 as reals", "push.d 7\npush.d 2\nrem.d.d\nconv.d.v", 3},
      {"5.5 mod 2", "push.d 5.5\npush.e 2\nmod.i.d\nconv.d.v", 1.5},
      {"-5 mod 3 as integers", "push.e -5\npush.e 3\nmod.i.i\nconv.i.v", -2},
      {"1.0 seq 1.000005 within the epsilon", "push.d 1.0\npush.d 1.000005\nseq.d.d\nconv.b.v", 1},
      {"1.0 sne 1.000005", "push.d 1.0\npush.d 1.000005\nsne.d.d\nconv.b.v", 0},
      {"a 32-bit value plus 0.5 is a real",
       "push.e 7\nconv.i.v\ncall.i test_int32 1\npush.d 0.5\nadd.d.v", 7.5},
      {"conv 0.5 to b", "push.d 0.5\nconv.d.b\nconv.b.v", 0},
      {"conv 0.51 to b", "push.d 0.51\nconv.d.b\nconv.b.v", 1},
      {"conv the text true to b", "push.s \"true\"\nconv.s.b\nconv.b.v", 1},
      {"conv the text True to b", "push.s \"True\"\nconv.s.b\nconv.b.v", 0},
      {"conv the text 12.5 to d", "push.s \"12.5\"\nconv.s.d\nconv.d.v", 12.5},
      {"conv undefined to d", "call.i test_undefined 0\nconv.v.d\nconv.d.v", 0},
      {"32-bit add wraps", "push.i 2147483647\npush.e 1\nadd.i.i\nconv.i.v", -2147483648.0},
      {"smallest int div -1 wraps", "push.i -2147483648\npush.e -1\ndiv.i.i\nconv.i.v", -2147483648.0},
      {"neg of the smallest int wraps", "push.i -2147483648\nneg.i\nconv.i.v", -2147483648.0},
      {"64-bit mul wraps", "push.l 9223372036854775807\npush.l 2\nmul.l.l\nconv.l.v", -2},
      {"shl by 40 gives 0", "push.e 1\npush.e 40\nshl.i.i\nconv.i.v", 0},
      {"shr of -8 by 40 gives -1", "push.e -8\npush.e 40\nshr.i.i\nconv.i.v", -1},
      {"shr of -8 by 1", "push.e -8\npush.e 1\nshr.i.i\nconv.i.v", -4},
      {"smallest int slt 1", "push.i -2147483648\npush.e 1\nslt.i.i\nconv.b.v", 1},
      {"and of reals truncates", "push.d 6.9\npush.d 3.2\nand.d.d\nconv.d.v", 2},
      {"xor of truth values", "push.b true\npush.b false\nxor.b.b\nconv.b.v", 1},
      {"not of a real", "push.d 5.7\nnot.d\nconv.d.v", -6},
      {"strings compare by strcmp", "push.s \"abc\"\npush.s \"def\"\nslt.s.s\nconv.b.v", 1},
      {"a real and a truth value", "push.d 0.5\npush.b false\nseq.b.d\nconv.b.v", 1},
      {"value reals", "push.d 1.5\nconv.d.v\npush.d 2\nconv.d.v\nmul.v.v", 3},
      {"value real and integer", "push.d 1.5\nconv.d.v\npush.e 2\nsub.i.v", -0.5},
      {"value compare", "push.d 1.5\nconv.d.v\npush.e 2\nslt.i.v\nconv.b.v", 1},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure.
  for (const RealCase& c : cases) {
    EXPECT_DOUBLE_EQ(RunReal(c.code), c.expected) << c.what;
  }
}

TEST_F(VMTest, EpsilonDecidesEqualityOfReals) {
  // SetUp puts the epsilon back to 0.00001 before each test, so nothing is restored here. The
  // operands differ by 0.000005: equal under 0.00001, as in the table above, but different once
  // the epsilon is 0.
  g_MathEpsilon = 0.0;
  EXPECT_EQ(RunReal("push.d 1.0\npush.d 1.000005\nseq.d.d\nconv.b.v"), 0);
}

// RunText copies the text out and releases the result, so these runs need no cleanup. The first
// two runs reach the same text by two ways, once adding plain texts and once adding values that
// hold texts.
TEST_F(VMTest, TextOperationsMakeNewTexts) {
  // The text pushed first comes first in the result. For mul the count lies beneath and the text
  // on top: 3 and "ab" give "ababab", and a count of 0 gives an empty text rather than an error.
  EXPECT_EQ(RunText("push.s \"abc\"\npush.s \"def\"\nadd.s.s\nconv.s.v"), "abcdef");
  EXPECT_EQ(RunText("push.s \"abc\"\nconv.s.v\npush.s \"def\"\nconv.s.v\nadd.v.v"), "abcdef");
  EXPECT_EQ(RunText("push.e 3\npush.s \"ab\"\nmul.s.i\nconv.s.v"), "ababab");
  EXPECT_EQ(RunText("push.e 0\npush.s \"ab\"\nmul.s.i\nconv.s.v"), "");
  EXPECT_EQ(RunText("push.d 2.5\nconv.d.s\nconv.s.v"), "2.5");
  EXPECT_EQ(RunText("push.b true\nconv.b.s\nconv.s.v"), "true");
  // Two pushes of one string are two blocks: changing neither frees the other.
  EXPECT_EQ(RunText("push.s \"ab\"\ndup.s\nadd.s.s\nconv.s.v"), "abab");
}

// One unit that must fail, shared by the tests of run errors, of refused kinds and of malformed
// bytecode.
struct ErrorCase {
  // Run with no self, so a row cannot rely on an instance variable.
  const char* code;
  // Looked for anywhere in the error text, so a row may give just the part that matters, or join
  // two lines with a line break to require that they follow each other directly.
  const char* message;
};

// Each row must end the process through the handler that throws ProcessEnd; RunError catches it
// and hands back both the text and the exit code.
TEST_F(VMTest, RunErrorsAreFatalWithTheSystemsTexts) {
  // Divisors are refused before they reach exact zero: 1e-11 counts as zero for div, and so does
  // 0.5 for rem with an integer on the left. The two break 65535 rows mark the ends of the index
  // range, where -1 is too low and 32000 is already too high.
  const ErrorCase cases[] = {
      {"push.d 0.5\npush.d 1e-11\ndiv.d.d", "DoDiv :: Divide by zero"},
      {"push.e 1\npush.e 0\ndiv.i.i", "DoDiv :: Divide by zero"},
      {"push.e 1\npush.d 0.5\nrem.d.i", "DoRem :: Divide by zero"},
      {"push.d 1\npush.d 0\nmod.d.d", "DoMod :: Divide by zero"},
      {"push.s \"ab\"\npush.e 3\nmul.i.s", "DoMul :: Execution Error"},
      {"push.s \"ab\"\npush.d 1\nadd.d.s", "DoAdd :: Execution Error"},
      {"push.s \"ab\"\npush.e 1\nsub.i.s", "DoSub :: Execution Engine - Cannot operate on string type"},
      {"push.s \"ab\"\npush.e 1\nshl.i.s", "DoShl :: Execution Engine - Cannot operate on string type"},
      {"call.i test_undefined 0\nneg.v", "undefined value"},
      {"call.i test_undefined 0\npush.e 1\nadd.i.v", "undefined value"},
      {"push.s \"ab\"\npush.d 1\nseq.d.s", "DoSet :: Invalid comparison type"},
      {"push.d 1\nconv.d.d", "DoConv :: Execution Error"},
      {"push.e 1\nconv.i.v\nconv.v.v", "DoConv :: Execution Error"},
      {"push.e -1\nbreak 65535", "Array index must be +'ve"},
      {"push.i 32000\nbreak 65535", "Array index must be < 32000"},
      {"push.e -7\npushenv +2\npopenv +0", "Cannot use local in with statement"},
      {"push.e -5\npushenv +2\npopenv +0", "Cannot use global in with statement"},
      {".word 0xDA000000, 0, 0", "DoCall :: Execution Engine type error"},
      // Raised outside a handler, through the fatal report of the value operations.
      {"push.e 1\nconv.i.v\npop.v.v 100009.points", "Unable to find any instance for object index '100009'"},
  };
  for (const ErrorCase& c : cases) {
    // Starts at 0 for each row, so a code left by an earlier row cannot satisfy the check that it
    // is not zero.
    int exitCode = 0;
    const std::string text = RunError(c.code, nullptr, &exitCode);
    EXPECT_NE(text.find(c.message), std::string::npos) << c.code << "\n--- gave ---\n" << text;
    EXPECT_NE(exitCode, 0) << c.code;
  }
}

// An operation that meets kinds it cannot take keeps its text, and the line
// after it says which operator met which kinds (the left operand first).
TEST_F(VMTest, RefusedKindsAreSaidInWords) {
  // The suffix lists the top of the stack first, while the words list the left operand first. With
  // "ab" pushed and then 1, add.d.s therefore reports a string and a number; pushed the other way
  // round, add.s.i reports a number and a string. The third row has both operands wrapped as
  // values and must be described by what they hold.
  const ErrorCase cases[] = {
      {"push.s \"ab\"\npush.d 1\nadd.d.s", "DoAdd :: Execution Error\ncannot add a string and a number"},
      {"push.e 1\npush.s \"ab\"\nadd.s.i", "DoAdd :: Execution Error\ncannot add a number and a string"},
      {"push.s \"ab\"\nconv.s.v\npush.e 1\nconv.i.v\nadd.v.v", "DoAdd :: Execution Error\ncannot add a string and a number"},
      {"push.s \"ab\"\npush.e 1\nsub.i.s",
       "DoSub :: Execution Engine - Cannot operate on string type\ncannot subtract a string and a number"},
      {"push.s \"ab\"\npush.e 3\nmul.i.s", "DoMul :: Execution Error\ncannot multiply a string and a number"},
      {"push.s \"ab\"\npush.d 2\ndiv.d.s", "DoDiv :: Execution Engine - Cannot operate on string type\ncannot divide a string and a number"},
      {"push.s \"ab\"\npush.d 2\nrem.d.s", "DoRem :: Execution Engine - Cannot operate on string type\ncannot apply div to a string and a number"},
      {"push.s \"ab\"\npush.d 2\nmod.d.s", "DoMod :: Execution Engine - Cannot operate on string type\ncannot apply mod to a string and a number"},
      {"push.s \"ab\"\npush.e 1\nand.i.s", "DoAnd :: Execution Engine - Cannot operate on string type\ncannot apply & to a string and a number"},
      {"push.s \"ab\"\npush.e 1\nor.i.s", "DoOr :: Execution Engine - Cannot operate on string type\ncannot apply | to a string and a number"},
      {"push.s \"ab\"\npush.e 1\nxor.i.s", "DoXor :: Execution Engine - Cannot operate on string type\ncannot apply ^ to a string and a number"},
      {"push.s \"ab\"\npush.e 1\nshr.i.s", "DoShr :: Execution Engine - Cannot operate on string type\ncannot apply >> to a string and a number"},
      {"push.s \"ab\"\npush.d 1\nseq.d.s", "DoSet :: Invalid comparison type\ncannot compare a string and a number"},
      {"push.d 1\npush.s \"ab\"\nslt.s.d", "DoSet :: Invalid comparison type\ncannot compare a number and a string"},
  };
  for (const ErrorCase& c : cases) {
    // Only the text matters here; the exit codes of such errors are covered by the test before.
    const std::string text = RunError(c.code);
    EXPECT_NE(text.find(c.message), std::string::npos) << c.code << "\n--- gave ---\n" << text;
  }
  // A failure of another kind says nothing more: a divisor of 0, a text too long.
  EXPECT_EQ(RunError("push.d 1\npush.d 0\ndiv.d.d").find("\ncannot"), std::string::npos);
  // The count beneath and the text on top is the order mul accepts, so the kinds are fine and only
  // the size is refused: 3e9 copies of two characters would take 6e9 bytes, more than 32 bits can
  // count.
  const std::string tooLong = RunError("push.d 3e9\npush.s \"ab\"\nmul.s.d");
  EXPECT_NE(tooLong.find("DoMul :: Execution Error"), std::string::npos) << tooLong;
  EXPECT_EQ(tooLong.find("\ncannot"), std::string::npos) << tooLong;
}

TEST_F(VMTest, StackGrowsPastItsFirstRegion) {
  // 2100 reals take 16800 bytes: more than the first region holds.
  std::string code;
  // All pushes come before the first add, because the depth has to reach 2100 at once. Adding
  // after each push would never hold more than two reals.
  for (int i = 0; i < 2100; i++) code += "push.d 1.5\n";
  // One add fewer than there are pushes leaves a single real: 2100 * 1.5 = 3150, which a double
  // holds exactly.
  for (int i = 0; i < 2099; i++) code += "add.d.d\n";
  code += "conv.d.v\n";
  EXPECT_DOUBLE_EQ(RunReal(code), 3150.0);
}

TEST_F(VMTest, ResultIsTheValueLeftOnTopOrNothing) {
  // A real owns no block, so v can be overwritten by the next run without being released first.
  RValue v = Run("push.e 5\nconv.i.v\nret.v");
  EXPECT_EQ(RValue_Kind(&v), VALUE_REAL);
  EXPECT_EQ(v.val, 5.0);
  // The popz.i empties the stack, and the result keeps the undefined kind that Run gave it
  // beforehand.
  v = Run("push.e 5\npopz.i");
  EXPECT_EQ(RValue_Kind(&v), VALUE_UNDEFINED);
  // exit at depth 0 ends the unit.
  v = Run("exit.i\npush.e 5\nconv.i.v");
  // Had the exit been passed over, the pushes after it would have left the real 5.
  EXPECT_EQ(RValue_Kind(&v), VALUE_UNDEFINED);
  // Without a place for the result (an event's run), what it holds is released.
  std::vector<uint8_t> code = Assemble("push.s \"abc\"\npush.s \"def\"\nadd.s.s\nconv.s.v");
  // The buffer is built on the bytes of the vector, so code has to stay alive and unchanged for
  // both runs below.
  VMBuffer buffer(code.data(), int32_t(code.size()), false);
  // Run makes this same call before it executes a unit; it is repeated here because VM_Execute is
  // called directly.
  VM_ForgetVerified();
  VM_Execute("test", nullptr, nullptr, &buffer, &v, nullptr, nullptr);  // decodes the unit
  RValue_Free(&v);
  // Taken after the first run and after its result is released, so that blocks made once for the
  // unit are not counted as left behind by the second.
  const MemoryMark mark = MemoryManager::Mark();
  // The null in place of the result is the case under test: the joined text "abcdef" has no
  // receiver, and no block may remain from it.
  VM_Execute("test", nullptr, nullptr, &buffer, nullptr, nullptr, nullptr);
  EXPECT_EQ(memory_check::BlocksLeftSince(mark), "");
}

TEST_F(VMTest, LoopsAndSwitchesAsTheCompilerWritesThem) {
  // The instance carries total and r from the unit that writes them to the RunReal that reads
  // them. An unset variable reads 0, so total needs no first store.
  CInstance* self = AddInstance(100001, 0);
  // repeat (3) { total += 2 }
  Run("        push.e 3\n"
      "loop:   dup.i\n"
      "        push.e 0\n"
      "        sle.i.i\n"
      "        bt done\n"
      "        push.v self.total\n"
      "        push.e 2\n"
      "        add.i.v\n"
      "        pop.v.v self.total\n"
      "        push.e 1\n"
      "        sub.i.i\n"
      "        b loop\n"
      "done:   popz.i\n",
      self);
  // The counter is copied before each comparison, because sle consumes its operands. It goes 3, 2,
  // 1, 0; the body runs three times and total becomes 6. The copy left at the end is dropped by
  // popz.i, which keeps the stack balanced.
  EXPECT_EQ(RunReal("push.v self.total", self), 6);
  // switch (2) { case 1: r = 10; break; case 2: r = 20; break; }
  Run("        push.e 2\n"
      "        conv.i.v\n"
      "        dup.v\n"
      "        push.e 1\n"
      "        seq.i.v\n"
      "        bt c1\n"
      "        dup.v\n"
      "        push.e 2\n"
      "        seq.i.v\n"
      "        bt c2\n"
      "        b end\n"
      "c1:     push.e 10\n"
      "        conv.i.v\n"
      "        pop.v.v self.r\n"
      "        b end\n"
      "c2:     push.e 20\n"
      "        conv.i.v\n"
      "        pop.v.v self.r\n"
      "        b end\n"
      "end:    popz.v\n",
      self);
  // The value 2 fails the comparison with 1, matches the one with 2 and jumps to c2. Each
  // comparison works on a copy, so the value is still there on every way to end, where one popz.v
  // drops it.
  EXPECT_EQ(RunReal("push.v self.r", self), 20);
}

// --- Variables -----------------------------------------------------------------------

TEST_F(VMTest, VariablesOfSelfGlobalsAndLocals) {
  // Only the runs that are given this instance can use self and the fallback of localvar; the
  // global and local runs do without one.
  CInstance* self = AddInstance(100001, 0);
  // The store and the load sit in one unit, with the stack empty between them, so the 5 can only
  // have come back through the variable.
  EXPECT_EQ(RunReal("push.e 5\nconv.i.v\npop.v.v self.points\npush.v self.points", self), 5);
  EXPECT_EQ(RunReal("push.d 2.5\npop.v.d global.g\npush.v global.g"), 2.5);
  EXPECT_EQ(RunReal("push.e 4\npop.v.i local.t\npush.v local.t"), 4);
  // localvar: the local when the locals hold it, else self's.
  EXPECT_EQ(RunReal("push.e 4\npop.v.i local.t\npush.e 6\npop.v.i localvar.t\npush.v local.t", self), 6);
  // The store through localvar found the local t and stopped there, so the instance must not have
  // gained a t of its own.
  EXPECT_EQ(self->m_pVariables->Contains(vm_test::VariableId("t")), 0);
  EXPECT_EQ(RunReal("push.e 7\npop.v.i localvar.t\npush.v self.t", self), 7);
  // A new run starts without locals, so the read falls through to the 7 that the run before stored
  // on self.
  EXPECT_EQ(RunReal("push.v localvar.t", self), 7);
  // The locals of a run are gone with it.
  EXPECT_EQ(RunReal("push.v local.t"), 0);
  // An unset variable reads 0 and is not created by the read.
  EXPECT_EQ(RunReal("push.v self.nothing", self), 0);
  // The read above returned 0 without adding an entry, which keeps a later test for existence
  // truthful.
  EXPECT_EQ(self->m_pVariables->Contains(vm_test::VariableId("nothing")), 0);
  // Value first (form 2): the value on top, the index beneath.
  EXPECT_EQ(RunReal("push.e 1\npush.e 9\nconv.i.v\npop.i.v self.arr[]\npush.e 1\npush.v self.arr[]", self), 9);
}

TEST_F(VMTest, ArraysThroughIndexedPushAndPop) {
  // The array made by the first run stays on this instance, and the failing runs below depend on
  // its size.
  CInstance* self = AddInstance(100001, 0);
  // Here the index is on top and the value beneath it. Storing a[2] makes one row with elements 0
  // to 2, which is why the errors below speak of the range [1,3].
  EXPECT_EQ(RunReal("push.e 7\nconv.i.v\npush.e 2\npop.v.v self.a[]\npush.e 2\npush.v self.a[]", self), 7);
  const std::string text = RunError("push.e 5\npush.v self.a[]", self);
  EXPECT_NE(text.find("Push :: Execution Error - Variable Index [0,5] out of range [1,3] - -1.a("),
            std::string::npos)
      << text;
  // The next line says it in words, for reads and for stores.
  EXPECT_NE(text.find(")\na[5] lies outside the array a, whose elements are a[0] to a[2]"), std::string::npos) << text;
  // One number carries both indices, with 32000 to a row: 64005 = 2 * 32000 + 5, so it means row
  // 2, column 5, and the array has just row 0.
  const std::string row = RunError("push.i 64005\npush.v self.a[]", self);
  EXPECT_NE(row.find(")\na[2,5] lies outside the array a, which has 1 row"), std::string::npos) << row;
  // A store can make an array longer, but not downward: index -1 is refused for stores as well.
  const std::string store = RunError("push.e 7\nconv.i.v\npush.e -1\npop.v.v self.a[]", self);
  EXPECT_NE(store.find(")\na[-1] lies outside the array a"), std::string::npos) << store;
}

TEST_F(VMTest, TargetsOfVariableAccess) {
  // Two instances share object 3 and one has object 4, so a store to object 3 must reach the first
  // two and leave the third alone.
  CInstance* a = AddInstance(100001, 3);
  CInstance* b = AddInstance(100002, 3);
  CInstance* c = AddInstance(100003, 4);
  // A write to an object index reaches every instance of that object.
  Run("push.e 8\nconv.i.v\npop.v.v 3.hp");
  EXPECT_EQ(RunReal("push.v self.hp", a), 8);
  EXPECT_EQ(RunReal("push.v self.hp", b), 8);
  EXPECT_EQ(c->m_pVariables->Contains(vm_test::VariableId("hp")), 0);
  // An instance id, immediate or from the stack.
  EXPECT_EQ(RunReal("push.v 100002.hp"), 8);
  // With stack as the target, the id is taken from the stack, so it has to be pushed before the
  // access.
  EXPECT_EQ(RunReal("push.i 100001\npush.v stack.hp"), 8);

  // Reading or writing through a number below zero picks a special target. For all, -3, the store
  // is refused although instances exist.
  std::string text = RunError("push.e 1\nconv.i.v\npop.v.v all.hp");
  EXPECT_NE(text.find("Pop :: Execution Error - Variable references invalid object (-3).hp\n"
                      "hp is set on all (-3), which no variable can be set on"),
            std::string::npos)
      << text;
  // A target of noone, -4, is reported like an object index without instances.
  text = RunError("push.v noone.hp");
  EXPECT_NE(text.find("Unable to find any instance for object index '-4' name '"), std::string::npos) << text;
  text = RunError("push.v self.hp");  // no self
  EXPECT_NE(text.find("Push :: Execution Error - Variable Get -1.hp("), std::string::npos) << text;

  // A read that finds no value also says, on the next line, what lacks it.
  g_GameOptions.uninitialisedAreErrors = 1;
  // With the option set, reads that would otherwise give 0 become errors. Instance 100003 has
  // object 4 and was not touched by the store to object 3, so it still lacks hp. Each text starts
  // with the closing parenthesis of the first line, which ties the words to the line right after
  // it.
  const struct {
    const char* code;
    const char* words;
  } reads[] = {
      {"push.v self.hp", ")\nhp is read, but there is no such instance to read it from"},
      {"push.v 100003.hp", ")\nhp is read before it is set: instance 100003 of "},
      {"push.v 4.hp", ")\nhp is read before it is set: the first instance of "},
      {"push.v global.hp", ")\nhp is read before it is set: there is no global variable hp"},
      {"push.v local.hp", ")\nhp is read before it is set: this code has no local variable hp"},
  };
  for (const auto& read : reads) {
    text = RunError(read.code);
    EXPECT_NE(text.find(read.words), std::string::npos) << read.code << "\n" << text;
  }
  // Neither SetUp assigns this option, so it is put back here; other tests count on an unset
  // variable reading 0.
  g_GameOptions.uninitialisedAreErrors = 0;
}

// A conversion to an integer makes a quantity (the ends of the 32-bit range)
// where a path takes it as an index, an instance, a with target or a count,
// and bits (the low word) elsewhere, whatever lies between (instance 100001
// plus 2^32 is no instance).
TEST_F(VMTest, ConversionToAnIntegerTakesTheFamilyOfItsUse) {
  // The number used below, 4295067297, is 2^32 + 100001. Its low word names this very instance, so
  // a conversion of the wrong family would quietly read 8 from it instead of failing.
  CInstance* a = AddInstance(100001, 3);
  Run("push.e 8\nconv.i.v\npop.v.v 100001.hp");
  // The upper end of the 32-bit range, which is what the conversion must give when its result is
  // used as an instance.
  const char* const kNoInstance = "Unable to find any instance for object index '2147483647'";
  // A branch between the conversion and the access that takes it.
  const char* const branched = "push.d 4295067297\nconv.d.i\npush.e 1\nconv.i.b\nbt on\non: push.v stack.hp";
  // The branch goes to the next instruction whether taken or not. It is there to put a block
  // boundary between the conversion and its use, which the choice of family has to see across.
  std::string text = RunError(branched, a);
  EXPECT_NE(text.find(kNoInstance), std::string::npos) << text;
  // Two conversions on two paths that join before the access: each is marked.
  for (const char* taken : {"push.e 0", "push.e 1"}) {
    // A pushed 0 falls through to the first conversion and a pushed 1 jumps to the second; both
    // meet at join. Running each way shows that both conversions were chosen by the use after the
    // join.
    const std::string joined = std::string(taken) +
                               "\nconv.i.b\nbt two\npush.d 4295067297\nconv.d.i\nb join\n"
                               "two: push.d 4295067297\nconv.d.i\njoin: push.v stack.hp";
    text = RunError(joined, a);
    EXPECT_NE(text.find(kNoInstance), std::string::npos) << joined << "\n" << text;
  }
  // Bits: a bitwise operation behind a branch, or on paths that join.
  EXPECT_EQ(RunReal("push.d 4286595264\nconv.d.i\npush.e 1\nconv.i.b\nbt on\non: push.e 255\nand.i.i\nconv.i.v"),
            192);
  // 4294967298 is 2^32 + 2, so its low word masked with 255 gives 2. The end of the range,
  // 2147483647, would have given 255, so the result tells the two families apart.
  EXPECT_EQ(RunReal("push.e 1\nconv.i.b\nbt two\npush.d 4294967298\nconv.d.i\nb join\n"
                    "two: push.d 4294967298\nconv.d.i\njoin: push.e 255\nand.i.i\nconv.i.v"),
            2);
}

// --- Calls -----------------------------------------------------------------------------

TEST_F(VMTest, BuiltinCallReplacesItsArgumentsByItsResult) {
  // test_sum is registered with an argument count of -1 and takes a varying number: two here, one
  // in the last run.
  EXPECT_EQ(RunReal("push.e 2\nconv.i.v\npush.e 3\nconv.i.v\ncall.i test_sum 2"), 5);
  // What lay beneath the arguments is untouched.
  EXPECT_EQ(RunReal("push.e 100\npush.e 2\nconv.i.v\npush.e 3\nconv.i.v\ncall.i test_sum 2\npopz.v\nconv.i.v"), 100);
  // Arguments at an address that is not 8-aligned reach the builtin whole.
  EXPECT_EQ(RunReal("push.e 1\npush.e 4\nconv.i.v\ncall.i test_sum 1\nadd.v.i"), 5);
}

TEST_F(VMTest, ShowDebugMessagePrintsTheTextForm) {
  // A whole number prints without decimals, while 0.1 prints with two. Each popz.v drops the
  // result that the call leaves in place of its argument.
  Run("push.d 3\nconv.d.v\ncall.i show_debug_message 1\npopz.v");
  Run("push.d 0.1\nconv.d.v\ncall.i show_debug_message 1\npopz.v");
  Run("push.s \"abc\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v");
  Run("call.i test_undefined 0\ncall.i show_debug_message 1\npopz.v");
  // The capture gathers the four runs in one text, so this also checks their order and the line
  // break after each message.
  EXPECT_EQ(ConsoleText(), "3\n0.10\nabc\nundefined\n");
}

TEST_F(VMTest, ExtensionIdsFrom500000ReachTheExtensionCall) {
  // Static, so that the lambda can write to it without a capture.
  static int32_t seen = -1;
  // Mixing the argument and the count in one number checks both: 4 * 10 + 1 = 41.
  g_pVMExtensionCall = [](int32_t index, int argc, RValue* args, RValue* result) {
    seen = index;
    RValue_SetReal(result, args[0].val * 10 + argc);
  };
  EXPECT_EQ(RunReal("push.e 4\nconv.i.v\ncall.i 500000 1"), 41);
  // The hook receives the id less 500000, so the first extension function has index 0.
  EXPECT_EQ(seen, 0);
  // Cleared so that the hook does not stay in place for tests that run later in the same process.
  g_pVMExtensionCall = nullptr;
}

// --- With ------------------------------------------------------------------------------

// with (TARGET) { test_visit() }, then test_visit() after the with.
std::string WithCode(const std::string& target) {
  // The body runs from st to pe, where popenv goes back to st as long as instances remain. The
  // visit after the loop is in every such unit, because it shows whether self and other came back.
  // Each visit adds a pair to the log, self first.
  return "push.i " + target +
         "\n"
         "        pushenv pe\n"
         "st:     call.i test_visit 0\n"
         "        popz.v\n"
         "pe:     popenv st\n"
         "        call.i test_visit 0\n"
         "        popz.v\n";
}

TEST_F(VMTest, WithAllVisitsInstancesInTheSystemsOrder) {
  // TearDown deletes only what AddInstance made, so this instance needs an owner of its own.
  std::unique_ptr<CInstance> owner(new CInstance(100000, 9, 0, 0));
  CInstance* self = owner.get();  // outside the room list
  AddInstance(100001, 1);
  AddInstance(100002, 1);
  AddInstance(100003, 2);
  Run(WithCode("-3"), self);
  // Read as pairs: the three instances run from the last added to the first, each with 100000 as
  // other, and the closing pair is the restored self with -1, since no other was passed.
  EXPECT_EQ(Visits(), (std::vector<int32_t>{100003, 100000, 100002, 100000, 100001, 100000, 100000, -1}));

  // Two instances run in list order, one runs once.
  Visits().clear();
  Run(WithCode("1"), self);
  EXPECT_EQ(Visits(), (std::vector<int32_t>{100001, 100000, 100002, 100000, 100000, -1}));
  Visits().clear();
  Run(WithCode("2"), self);
  EXPECT_EQ(Visits(), (std::vector<int32_t>{100003, 100000, 100000, -1}));
}

TEST_F(VMTest, WithTargetsThatRunNothingOrOnce) {
  CInstance* self = AddInstance(100001, 1);
  CInstance* other = AddInstance(100002, 1);
  // Each row ends with the pair 100001, 100002, the self and other given to Run. Where the body
  // does not run, that pair is the whole log.
  const struct {
    const char* target;
    std::vector<int32_t> visits;
  } cases[] = {
      {"7", {100001, 100002}},                          // an object without instances
      {"-4", {100001, 100002}},                         // noone
      {"-1", {100001, 100001, 100001, 100002}},         // self: other becomes self
      {"-2", {100002, 100001, 100001, 100002}},         // other: the two change places
      {"100002", {100002, 100001, 100001, 100002}},     // an instance id
      {"100009", {100001, 100002}},                     // an id that names nothing
  };
  for (const auto& c : cases) {
    // The log grows across runs, so it is emptied before each one.
    Visits().clear();
    Run(WithCode(c.target), self, other);
    EXPECT_EQ(Visits(), c.visits) << c.target;
  }
  // The instance stays in the room list and the id table; the mark alone must keep the with from
  // running for it.
  other->m_marked = true;
  Visits().clear();
  Run(WithCode("100002"), self, other);
  EXPECT_EQ(Visits(), (std::vector<int32_t>{100001, 100002})) << "a destroyed instance";
}

TEST_F(VMTest, BreakLeavesTheWithAndRestoresSelfAndOther) {
  std::unique_ptr<CInstance> owner(new CInstance(100000, 9, 0, 0));
  CInstance* self = owner.get();
  AddInstance(100001, 1);
  AddInstance(100002, 1);
  AddInstance(100003, 1);
  // Leaving the body early skips popenv, so the with frame is still on the stack at done and
  // popenv.unwind takes it off. The normal end has no frame left by then and must branch past the
  // unwind.
  Run("        push.e -3\n"
      "        pushenv pe\n"
      "st:     call.i test_visit 0\n"
      "        popz.v\n"
      "        b done\n"
      "pe:     popenv st\n"
      "        b after\n"
      "done:   popenv.unwind\n"
      "after:  call.i test_visit 0\n"
      "        popz.v\n",
      self);
  // One visit by the first instance, then the restored pair. Had the loop gone on, 100002 and
  // 100001 would appear between them.
  EXPECT_EQ(Visits(), (std::vector<int32_t>{100003, 100000, 100000, -1}));
}

TEST_F(VMTest, WithPassesOverInstancesDestroyedByItsBody) {
  std::unique_ptr<CInstance> owner(new CInstance(100000, 9, 0, 0));
  CInstance* self = owner.get();
  AddInstance(100001, 1);
  AddInstance(100002, 1);
  AddInstance(100003, 1);
  // The body destroys 100002 while running for 100003: the list form.
  const std::string body =
      "        pushenv pe\n"
      "st:     call.i test_visit 0\n"
      "        popz.v\n"
      "        push.i 100002\n"
      "        conv.i.v\n"
      "        call.i test_destroy 1\n"
      "        popz.v\n"
      "pe:     popenv st\n";
  // The target goes in front of the shared body, so both forms run the same instructions. Later
  // passes mark 100002 again, which changes nothing.
  Run("push.e -3\n" + body, self);
  // 100002 was still unmarked when the with began, so the mark has to be looked at on each step
  // and not just at the start.
  EXPECT_EQ(Visits(), (std::vector<int32_t>{100003, 100000, 100001, 100000}));
  // The two-instance form: 100001 destroys 100002 before its turn.
  m_Instances[1]->m_marked = false;
  // Moves 100003 to another object, leaving exactly two instances of object 1.
  m_Instances[2]->m_objectIndex = 2;
  Visits().clear();
  Run("push.e 1\n" + body, self);
  EXPECT_EQ(Visits(), (std::vector<int32_t>{100001, 100000}));
}

TEST_F(VMTest, NestedWithRestoresEachLevel) {
  std::unique_ptr<CInstance> owner(new CInstance(100000, 9, 0, 0));
  CInstance* self = owner.get();
  AddInstance(100001, 1);
  AddInstance(100002, 2);
  Run("        push.e 1\n"
      "        pushenv pe1\n"
      "st1:    push.e 2\n"
      "        pushenv pe2\n"
      "st2:    call.i test_visit 0\n"
      "        popz.v\n"
      "pe2:    popenv st2\n"
      "        call.i test_visit 0\n"
      "        popz.v\n"
      "pe1:    popenv st1\n"
      "        call.i test_visit 0\n"
      "        popz.v\n",
      self);
  // The inner body sees 100002 with 100001 as other; after the inner loop 100001 is self again
  // with 100000 as other; after the outer loop the first pair returns.
  EXPECT_EQ(Visits(), (std::vector<int32_t>{100002, 100001, 100001, 100000, 100000, -1}));
}

// --- Malformed bytecode ------------------------------------------------------------------

TEST_F(VMTest, MalformedBytecodeIsAClearErrorNeverAStrayRead) {
  // Offsets count bytes from the start of the unit. A push.e takes 4 and a push.d 12, so the
  // branch in the third row is at 12; its -2 counts words of 4 bytes and leads to offset 4, inside
  // the double.
  const ErrorCase cases[] = {
      {"b +100", "Malformed bytecode :: bad branch target at offset 0 in test"},
      {"b -1", "bad branch target at offset 0"},
      {"push.d 1.0\nb -2", "bad branch target at offset 12"},  // into the double's operand
      {"push.s 99", "bad string index at offset 0"},
      {"call.i test_sum 17", "bad argument count at offset 0"},
      {"call.i show_debug_message 0", "wrong argument count for the builtin at offset 0"},
      {"call.i 99999 0", "bad function id at offset 0"},
      {".word 0xDA020000, 0xFFFFFFFF", "bad function id at offset 0"},
      {"push.v self.5000", "bad variable id at offset 0"},
      {"push.e 1\npop.v.i self.50000", "bad variable id at offset 4"},
      {".word 0x01000000", "unknown opcode at offset 0"},
      {".word 0xC0000000", "an instruction runs past the end at offset 0"},
      // Every path must find on the stack what its instructions declare.
      {"popz.v", "unbalanced stack at offset 0"},
      {"push.e 1\nadd.i.i", "unbalanced stack at offset 4"},
      {"push.e 1\npush.e 2\nadd.v.v", "unbalanced stack at offset 8"},
      {"push.e 1\npop.v.v self.x", "unbalanced stack at offset 4"},
      {"push.e 1\nconv.i.v\npop.e.v 4 0", "unbalanced stack at offset 8"},
      {"dup.v", "unbalanced stack at offset 0"},
      {"ret.v", "unbalanced stack at offset 0"},
      {"push.e 1\nconv.i.v\ncall.i test_sum 2", "unbalanced stack at offset 8"},
      // Number bytes are never taken for a value, a value never for a text.
      {"push.e 1\npush.e 4\nconv.i.v\ncall.i test_sum 1\nadd.i.v", "unbalanced stack at offset 20"},
      {"push.l 1\npush.l 1\npopz.v", "unbalanced stack at offset 24"},
      {"push.e 1\nconv.i.v\npopz.s", "unbalanced stack at offset 8"},
      // A loop that leaves an item behind on each pass.
      {"l: push.e 1\nb l", "unbalanced stack"},
      // The body of a with may not take the with frame apart.
      {"push.e -1\npushenv pe\nst: popz.i\npe: popenv st", "unbalanced stack at offset 8"},
      {"push.e -1\npushenv pe\nst: push.e 1\npe: popenv st", "unbalanced stack"},
      {"popenv +1", "unbalanced stack at offset 0"},
  };
  // An error that is found by the check must end the process as a run error does, with a text and
  // an exit code other than 0.
  for (const ErrorCase& c : cases) {
    int exitCode = 0;
    const std::string text = RunError(c.code, nullptr, &exitCode);
    EXPECT_NE(text.find(c.message), std::string::npos) << c.code << "\n--- gave ---\n" << text;
    EXPECT_NE(exitCode, 0) << c.code;
  }
}

TEST_F(VMTest, WellFormedEdgesPassTheCheck) {
  // A branch to the very end ends the unit; a branch back to the start is fine.
  EXPECT_EQ(RunReal("push.e 3\nconv.i.v\nb +1"), 3);
  // The branch to end jumps over b -1, so that instruction is checked but not run, and the result
  // is 0 + 1.
  EXPECT_EQ(RunReal("push.e 0\nconv.i.v\nb end\nb -1\nend: push.e 1\nadd.i.v"), 1);
  int32_t at = 0;
  const char* why = nullptr;
  // A unit with no code at all passes, even with a null pointer.
  EXPECT_EQ(VM_VerifyCode(nullptr, 0, &at, &why), 1);
}

TEST_F(VMTest, TheCheckTellsWhatThePathsLeaveWhereTheyEnd) {
  struct EndCase {
    // Assembled and checked, but not run, so no result has to be released.
    const char* code;
    VMCodeEnd end;
  };
  // A text alone at the end is kVMEndText. With something beneath it, or when exit.i leaves it
  // behind, the end is kVMEndHeld, and so it is when two paths end differently. Numbers and values
  // alone stay kVMEndPlain.
  const EndCase cases[] = {
      {"push.e 5\nconv.i.v", kVMEndPlain},
      {"push.e 5", kVMEndPlain},
      {"push.s \"abc\"", kVMEndText},
      {"push.s \"abc\"\nret.s", kVMEndPlain},  // the return makes it a value
      {"push.s \"abc\"\npush.s \"def\"", kVMEndHeld},
      {"push.s \"abc\"\nexit.i", kVMEndHeld},
      {"push.e 5\nconv.i.v\npush.s \"abc\"\nret.s", kVMEndHeld},
      // One path runs off the end with a text, the other with a value.
      {"push.e 1\nbt t\npush.s \"abc\"\nb +3\nt: push.e 2\nconv.i.v", kVMEndHeld},
  };
  for (const EndCase& c : cases) {
    const std::vector<uint8_t> code = Assemble(c.code);
    int32_t at = 0;
    const char* why = nullptr;
    VMCodeEnd end = kVMEndPlain;
    // Every row is well formed, so the check must return 1; what differs is the end it reports.
    EXPECT_EQ(VM_VerifyCode(code.data(), int32_t(code.size()), &at, &why, &end), 1) << c.code << ": " << why;
    EXPECT_EQ(end, c.end) << c.code;
  }
}

TEST_F(VMTest, TheOutermostReturnOfATextOrNumberIsItsResult) {
  RValue v = Run("push.s \"abc\"\nret.s");
  // ASSERT, because the text pointer below may be read only if the result is a string.
  ASSERT_EQ(RValue_Kind(&v), VALUE_STRING);
  EXPECT_STREQ(v.pString, "abc");
  RValue_Free(&v);
  // The return turns a plain integer into a value, so RunReal accepts it without a conversion in
  // the unit.
  EXPECT_EQ(RunReal("push.e 7\nret.i"), 7.0);
  // Without a place for the result, the returned text is released.
  std::vector<uint8_t> code = Assemble("push.s \"abc\"\nret.s");
  VMBuffer buffer(code.data(), int32_t(code.size()), false);
  VM_ForgetVerified();
  VM_Execute("test", nullptr, nullptr, &buffer, nullptr, nullptr, nullptr);  // decodes the unit
  // The run before has already decoded the unit and used up its text, so any block found
  // afterwards comes from the second run.
  const MemoryMark mark = MemoryManager::Mark();
  VM_Execute("test", nullptr, nullptr, &buffer, nullptr, nullptr, nullptr);
  EXPECT_EQ(memory_check::BlocksLeftSince(mark), "");
}

TEST_F(VMTest, ErrorCaptureStopsTheUnitWithoutEndingTheProcess) {
  // SetUp leaves capture off, where this division would throw ProcessEnd out of Run.
  g_ErrorState.errorCapture = 1;
  // The unit stops at the division, so its last conversion does not run and the result stays
  // undefined as Run set it up.
  RValue v = Run("push.e 1\npush.e 0\ndiv.i.i\nconv.i.v");
  EXPECT_EQ(g_ErrorState.codeError, 1);
  EXPECT_EQ(RValue_Kind(&v), VALUE_UNDEFINED);
  g_ErrorState.errorCapture = 0;
}

}  // namespace
