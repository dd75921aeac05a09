// Bytecode in the generic forms of a game file: every operand a value, a
// constant pushed and made a value (conv to .v) before it meets a variable,
// every store pop.v.v. The machine runs a constant made a value and the
// instruction that takes it as the constant itself (the fast forms of a
// constant then meet it); these tests check that every such sequence gives
// what its instructions alone give, on values that take the fast forms and
// on those that must not (a text, an unset variable, an array, 32-bit and
// 64-bit integers, other instances, a branch into the sequence).
#include <gmock/gmock.h>

#include <string>

#include "Files/Code/VM_Program.h"
#include "VMSequence_fixture.h"
#include "VM_fixture.h"

namespace {

using vm_sequence::VMSequenceTest;

void F_TestInt64(RValue& result, CInstance*, CInstance*, int, RValue* arg) {
  result.flags = 0;
  result.v64 = int64_t(arg[0].val) * 1000000000LL;
  result.kind = VALUE_INT64;
}

class VMGameFileFormsTest : public VMSequenceTest {
 protected:
  void SetUp() override {
    VMSequenceTest::SetUp();
    Code_Function_Add("test_int64", F_TestInt64, 1);
  }

  // x = k as a game file writes it: the constant made a value, then stored.
  static std::string Set(const char* variable, const char* constant) {
    return std::string("push.d ") + constant + "\nconv.d.v\npop.v.v " + variable + "\n";
  }
};

// for (i = 0; i < 10; i += 1) s += i * 2 - 1 in the generic forms.
const char* kLoop =
    "        push.d 0\n"
    "        conv.d.v\n"
    "        pop.v.v local.s\n"
    "        push.e 0\n"
    "        conv.i.v\n"
    "        pop.v.v local.i\n"
    "test:   push.v local.i\n"
    "        push.d 10\n"
    "        slt.d.v\n"
    "        bf done\n"
    "        push.v local.s\n"
    "        push.v local.i\n"
    "        push.e 2\n"
    "        conv.i.v\n"
    "        mul.v.v\n"
    "        push.d 1\n"
    "        conv.d.v\n"
    "        sub.v.v\n"
    "        add.v.v\n"
    "        pop.v.v local.s\n"
    "        push.v local.i\n"
    "        push.i 1\n"
    "        conv.i.v\n"
    "        add.v.v\n"
    "        pop.v.v local.i\n"
    "        b test\n"
    "done:   push.v local.s\n"
    "        ret.v\n";

TEST_F(VMGameFileFormsTest, ConstantsMadeValuesOnSelfLocalGlobalAndOther) {
  EXPECT_EQ(RunReal(kLoop), 80);
  CInstance* self = AddInstance(100001, 0);
  CInstance* other = AddInstance(100002, 0);
  struct Case {
    const char* what;
    std::string code;
    double expected;
  };
  const Case cases[] = {
      {"self x += k", Set("self.x", "7") + "push.v self.x\npush.d 2\nconv.d.v\nadd.v.v\npop.v.v self.x\npush.v self.x",
       9},
      {"global x -= k",
       Set("global.g", "7") + "push.v global.g\npush.d 2\nconv.d.v\nsub.v.v\npop.v.v global.g\npush.v global.g", 5},
      {"local x *= k", Set("local.x", "7") + "push.v local.x\npush.e 3\nconv.i.v\nmul.v.v\npop.v.v local.x\npush.v local.x",
       21},
      {"other x /= k, through the other instance",
       Set("other.x", "7") + "push.v other.x\npush.d 2\nconv.d.v\ndiv.v.v\npop.v.v other.x\npush.v other.x", 3.5},
      {"an instance id's x", Set("100002.y", "4") + "push.v 100002.y\npush.d 0.5\nconv.d.v\nmul.v.v", 2},
      {"k op top", Set("local.x", "7") + "push.d 2\nconv.d.v\npush.v local.x\nsub.v.v", -5},
      {"mod and rem", Set("local.x", "17") + "push.v local.x\npush.d 5\nconv.d.v\nmod.v.v\npush.v local.x\npush.d 5\n"
                                            "conv.d.v\nrem.v.v\nadd.v.v",
       5},
      {"bitwise and shifts", Set("local.x", "12") + "push.v local.x\npush.d 10\nconv.d.v\nand.v.v\npush.d 2\nconv.d.v\n"
                                                   "shl.v.v",
       32},
      {"an unset local reads 0", "push.v local.never\npush.d 5\nconv.d.v\nadd.v.v", 5},
  };
  for (const Case& c : cases) {
    const RValue v = Run(c.code, self, other);
    EXPECT_EQ(RValue_Kind(&v), VALUE_REAL) << c.what;
    EXPECT_DOUBLE_EQ(v.val, c.expected) << c.what;
  }
  // The stores reached their instances.
  const RValue x = Run("push.v other.x\npush.v self.x\nsub.v.v", self, other);
  EXPECT_DOUBLE_EQ(x.val, 3.5 - 9);
  EXPECT_DOUBLE_EQ(RunReal("push.v global.g"), 5);
}

TEST_F(VMGameFileFormsTest, SequencesDecodeToTheFormsOfAConstant) {
  // Each sequence in its generic form and in the form of a constant, as
  // the kinds of the decoded operations.
  auto kinds = [this](const std::string& text) {
    std::vector<uint8_t> code = Assemble(text);
    VMBuffer buffer(code.data(), int32_t(code.size()), false);
    VM_ForgetVerified();
    std::vector<uint16_t> out;
    if (const VMProgram* program = VM_ProgramOf(&buffer, nullptr, nullptr))
      for (const VMOp& op : program->ops) out.push_back(op.kind);
    VM_ForgetVerified();
    return out;
  };
  const std::pair<const char*, const char*> pairs[] = {
      {"push.v self.x\npush.d 1\nconv.d.v\nadd.v.v\npop.v.v self.x",
       "push.v self.x\npush.d 1\nadd.d.v\npop.v.v self.x"},
      {"push.v local.i\npush.e 3\nconv.i.v\nmod.v.v", "push.v local.i\npush.d 3\nmod.d.v"},
      {"push.d 0\nconv.d.v\npop.v.v global.g", "push.d 0\npop.v.d global.g"},
      {"push.v local.t\npush.s \"ab\"\nconv.s.v\nadd.v.v\npop.v.v local.t",
       "push.v local.t\npush.s \"ab\"\nadd.s.v\npop.v.v local.t"},
  };
  for (const auto& [generic, typed] : pairs) EXPECT_EQ(kinds(generic), kinds(typed)) << generic;
  // x = x + k runs in one step.
  EXPECT_EQ(kinds(pairs[0].first).front(), uint16_t(int(eOp_VarUpdate) + int(eArith_Add)));
}

TEST_F(VMGameFileFormsTest, AVariableUpdatedByAnother) {
  // x = x + y stores into x's own slot when both are reals; a text x or y
  // takes the instructions' way.
  CInstance* self = AddInstance(100001, 0);
  const std::string y = Set("self.amount", "2.5");
  const std::string update = "push.v global.g\npush.v self.amount\nadd.v.v\npop.v.v global.g\n";
  EXPECT_DOUBLE_EQ(RunReal(Set("global.g", "1") + y + update + update + "push.v global.g", self), 6);
  EXPECT_THAT(RunError("push.s \"ab\"\nconv.s.v\npop.v.v global.g\n" + y + update, self), testing::HasSubstr("DoAdd"));
  const RValue v = Run("push.s \"ab\"\nconv.s.v\npop.v.v global.g\npush.s \"def\"\nconv.s.v\npop.v.v self.amount\n" + update +
                       "push.v global.g", self);
  ASSERT_EQ(RValue_Kind(&v), VALUE_STRING);
  EXPECT_STREQ(v.pString, "abdef");
  RValue copy = v;
  RValue_Free(&copy);
}

TEST_F(VMGameFileFormsTest, IntegersMadeValuesAreReals) {
  // conv.i.v makes a real: a 32-bit integer variable plus the constant 1
  // made a value is a real, where add.i.v keeps the 32-bit integer.
  const std::string x = "push.e 7\nconv.i.v\ncall.i test_int32 1\npop.v.v local.x\n";
  RValue v = Run(x + "push.v local.x\npush.e 1\nconv.i.v\nadd.v.v\npop.v.v local.x\npush.v local.x");
  EXPECT_EQ(RValue_Kind(&v), VALUE_REAL);
  EXPECT_DOUBLE_EQ(v.val, 8);
  v = Run(x + "push.v local.x\npush.e 1\nadd.i.v\npop.v.v local.x\npush.v local.x");
  EXPECT_EQ(RValue_Kind(&v), VALUE_INT32);
  EXPECT_EQ(v.v32, 8);
  // A 64-bit integer variable with a constant made a value: a real.
  v = Run("push.e 3\nconv.i.v\ncall.i test_int64 1\npop.v.v local.y\npush.v local.y\npush.i 70000\nconv.i.v\n"
          "add.v.v");
  EXPECT_EQ(RValue_Kind(&v), VALUE_REAL);
  EXPECT_DOUBLE_EQ(v.val, 3000070000.0);
  // A constant made a value and stored is a real, whatever its push.
  v = Run("push.i 70000\nconv.i.v\npop.v.v local.z\npush.v local.z");
  EXPECT_EQ(RValue_Kind(&v), VALUE_REAL);
  EXPECT_DOUBLE_EQ(v.val, 70000);
  // Comparisons with the epsilon, a 32-bit integer on the left.
  EXPECT_DOUBLE_EQ(RunReal(x + "push.v local.x\npush.d 7.000005\nconv.d.v\nseq.v.v\nconv.b.v"), 1);
  EXPECT_DOUBLE_EQ(RunReal(x + "push.v local.x\npush.e 7\nconv.i.v\nslt.v.v\nconv.b.v"), 0);
}

TEST_F(VMGameFileFormsTest, TextsMadeValues) {
  // x = ""; x += "ab" twice; x == "abab".
  const std::string join =
      "push.s \"\"\nconv.s.v\npop.v.v local.t\n"
      "push.v local.t\npush.s \"ab\"\nconv.s.v\nadd.v.v\npop.v.v local.t\n"
      "push.v local.t\npush.s \"ab\"\nconv.s.v\nadd.v.v\npop.v.v local.t\n";
  EXPECT_EQ(RunText(join + "push.v local.t"), "abab");
  EXPECT_DOUBLE_EQ(RunReal(join + "push.v local.t\npush.s \"abc\"\nconv.s.v\nsne.v.v\nconv.b.v"), 1);
  EXPECT_DOUBLE_EQ(RunReal(join + "push.v local.t\npush.s \"ab\"\nconv.s.v\nsgt.v.v\nconv.b.v"), 1);
}

TEST_F(VMGameFileFormsTest, ValuesTheConstantFormsRefuse) {
  // A text plus a number made a value, a number plus a text: the
  // operation's own error.
  EXPECT_THAT(RunError(Set("local.x", "1") + "push.v local.x\npush.s \"ab\"\nconv.s.v\nadd.v.v"),
              testing::HasSubstr("DoAdd"));
  EXPECT_THAT(RunError("push.s \"ab\"\nconv.s.v\npop.v.v local.t\npush.v local.t\npush.d 1\nconv.d.v\nadd.v.v"),
              testing::HasSubstr("DoAdd"));
  EXPECT_THAT(RunError("push.s \"ab\"\nconv.s.v\npop.v.v local.t\npush.v local.t\npush.d 1\nconv.d.v\nsub.v.v"),
              testing::HasSubstr("DoSub :: Execution Engine - Cannot operate on string type"));
  // An array: illegal array use.
  EXPECT_THAT(RunError("push.d 1\nconv.d.v\npush.e -7\npush.e 0\npop.v.v stack.a[]\npush.v local.a\npush.d 1\n"
                       "conv.d.v\nadd.v.v"),
              testing::HasSubstr("illegal array use"));
  // A variable that holds a text compared with a number made a value.
  EXPECT_THAT(RunError("push.s \"ab\"\nconv.s.v\npop.v.v local.t\npush.v local.t\npush.d 1\nconv.d.v\nslt.v.v"),
              testing::HasSubstr("DoSet"));
  // A store into all is refused as pop refuses it.
  EXPECT_THAT(RunError("push.d 1\nconv.d.v\npop.v.v all.x"), testing::HasSubstr("Variable references invalid object"));
}

TEST_F(VMGameFileFormsTest, BranchesIntoTheSequenceKeepTheInstructions) {
  // The operation after the conv is a branch target: the path that jumps
  // there holds a value on top, so the sequence runs as its instructions.
  const char* intoOperation =
      "        push.d 10\n"
      "        conv.d.v\n"
      "        pop.v.v local.x\n"
      "        push.v local.x\n"
      "        push.v local.x\n"
      "        push.e 0\n"
      "        conv.i.b\n"
      "        bf join\n"
      "        popz.v\n"
      "        push.d 7\n"
      "        conv.d.v\n"
      "join:   add.v.v\n"
      "        ret.v\n";
  EXPECT_DOUBLE_EQ(RunReal(intoOperation), 20);
  // The conv is a branch target: a real pushed elsewhere is made a value there.
  const char* intoConv =
      "        push.d 10\n"
      "        conv.d.v\n"
      "        pop.v.v local.x\n"
      "        push.v local.x\n"
      "        push.d 4\n"
      "        push.e 0\n"
      "        conv.i.b\n"
      "        bf at\n"
      "        popz.d\n"
      "        push.d 5\n"
      "at:     conv.d.v\n"
      "        add.v.v\n"
      "        ret.v\n";
  EXPECT_DOUBLE_EQ(RunReal(intoConv), 14);
}

}  // namespace
