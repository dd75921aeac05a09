/*
 * Compiles source text inside the test process and checks the outcome at several levels: constant
 * and name lookups, error texts, the result of running the bytecode, and the units the packer
 * builds. Program tests run each source once through the compiler and once as hand-written
 * assembly, with an expected number that both must reach. The tables of builtins, constants and
 * variable names are shared by the whole program and keep what earlier tests added, so tests use
 * names of their own. Globals and the machine are set up anew for each test, and an attempt to end
 * the process arrives as a ProcessEnd exception.
 */
#include <cmath>
#include <map>
#include <string>

#include "Compile_fixture.h"
#include "VM_fixture.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_VM.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Option/Option_Main.h"
#include "Files/Startup/Runner_Load.h"
#include "Files/Code/Variable_Main.h"
#include "Pack_Code.h"
#include "Pack_Compile.h"

using namespace compile_fixture;
using vm_test::ConsoleText;
using vm_test::ProcessEnd;

namespace {

// Adds up the val field of its arguments, so callers must pass reals. It accepts any number of
// them; none gives 0.
void F_TestAdd(RValue& result, CInstance*, CInstance*, int argc, RValue* arg) {
  double sum = 0;
  for (int i = 0; i < argc; i++) sum += arg[i].val;
  RValue_SetReal(&result, sum);
}

class CompileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetUpWorld();
    Code_Function_Add("test_add", F_TestAdd, -1);
  }
  void SetUp() override {
    // Comes first so that output or a fatal end from the calls below it is already caught.
    vm_test::CatchConsoleAndEnd();
    g_Code.useVM = true;
    Variable_InitGlobals();
    VM_Init();
  }
  void TearDown() override { vm_test::ReleaseConsoleAndEnd(); }
};

// --- Builtin constants ------------------------------------------------------------------

TEST_F(CompileTest, BuiltinConstantValues) {
  // The value of pi is the nearest single-precision number widened to a double, which is why it
  // differs from the usual digits after the seventh place.
  const std::map<std::string, double> expected = {
      {"self", -1},          {"global", -5},         {"local", -7},
      {"pi", 3.1415927410125732},                    {"pr_trianglefan", 6},
      {"c_orange", 4235519}, {"c_silver", 12632256}, {"c_ltgray", 12632256},
      {"bm_src_colour", 3},  {"bm_inv_src_colour", 4}, {"bm_dest_color", 9},
      {"bm_src_alpha_sat", 11}, {"mb_any", -1},      {"mb_middle", 3},
      {"vk_f12", 123},       {"vk_numpad9", 105},    {"vk_ralt", 165},
      {"gp_axisrv", 32788},  {"ev_global_release", 13}, {"ev_joystick2_button8", 43},
      {"ev_global_middle_release", 58}, {"ev_user15", 25}, {"ev_gui", 64},
      {"cr_size_all", -22},  {"pt_shape_snow", 13},  {"ef_snow", 11},
      {"phy_joint_angle", 8}, {"phy_joint_motor_speed", 7}, {"phy_joint_frequency", 18},
      {"audio_falloff_exponent_distance_clamped", 6}, {"lb_disp_time_ms", 3}, {"timezone_utc", 1},
  };
  for (const auto& [name, value] : expected) {
    RValue v{};
    ASSERT_EQ(Code_Constant_Lookup(name.c_str(), &v), 1) << name;
    EXPECT_EQ(v.val, value) << name;
  }
  // The builtin constants end with timezone_utc; the platform constants follow
  // and end with the login modes.
  EXPECT_STREQ(g_ConstantTable.pNames[g_ConstantTable.count - 1], "fb_login_forcing_safari");
  RValue winphone{};
  ASSERT_EQ(Code_Constant_Lookup("os_llvm_winphone", &winphone), 1);
  EXPECT_EQ(winphone.val, 65543);
}

TEST_F(CompileTest, ConstantLookupOrderAndCase) {
  RValue v{};
  // Lookup is exact about case and misses here, while Find ignores case and reaches the entry for
  // vk_left.
  EXPECT_EQ(Code_Constant_Lookup("VK_LEFT", &v), 0);
  EXPECT_EQ(v.val, 0);
  ASSERT_NE(Code_Constant_Find("VK_LEFT"), nullptr);
  EXPECT_EQ(Code_Constant_Find("VK_LEFT")->val, 37);
  EXPECT_EQ(Code_Constant_Find("no_such"), nullptr);

  // Resources come before constants.
  g_ConstantResourceFinders.spriteFind = [](const char* name) -> int32_t {
    return std::strcmp(name, "c_red") == 0 ? 4 : -1;
  };
  EXPECT_EQ(Code_Constant_Lookup("c_red", &v), 1);
  EXPECT_EQ(v.val, 4);
  // The hook table is global, so the finder must be taken out again; otherwise every later lookup
  // of c_red would still give 4.
  g_ConstantResourceFinders.spriteFind = nullptr;
  EXPECT_EQ(Code_Constant_Lookup("c_red", &v), 1);
  EXPECT_EQ(v.val, 255);

  // A name registered again: the newer value wins.
  Code_Constant_AddReal("twice", 1);
  Code_Constant_AddReal("twice", 2);
  EXPECT_EQ(Code_Constant_Lookup("twice", &v), 1);
  EXPECT_EQ(v.val, 2);
}

TEST_F(CompileTest, GameConstantsKeepTheirValues) {
  struct Case {
    const char* name;
    const char* value;
    double real;
    const char* text;
  };
  // The order of the rows matters: k_expr uses k_ten from the first row, 3 * (10 + 1) = 33. A null
  // text marks a number. An empty value counts as 0, and k_variable is accepted as a name even
  // though its value cannot be evaluated.
  const Case cases[] = {
      {"k_ten", "10", 10, nullptr},
      {"  k_trim \t", "2.5", 2.5, nullptr},
      {"k_expr", "3 * (k_ten + 1)", 33, nullptr},
      {"k_red", "c_red", 255, nullptr},
      {"k_hex", "$ff", 255, nullptr},
      {"k_text", "\"hello\"", 0, "hello"},
      {"k_empty", "", 0, nullptr},
      {"k_variable", "some_variable + 1", 0, nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Code_Constant_AddChecked(c.name, c.value), 1) << c.name;
  }
  for (const Case& c : cases) {
    std::string name = c.name;
    // The names are stored without surrounding blanks, so "  k_trim \t" has to be looked up as
    // "k_trim". Trimming here lets the same rows serve for both steps.
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    RValue v{};
    ASSERT_EQ(Code_Constant_Lookup(name.c_str(), &v), 1) << name;
    if (c.text != nullptr) {
      ASSERT_EQ(v.kind, uint32_t(VALUE_STRING)) << name;
      EXPECT_STREQ(v.pString, c.text);
    } else {
      EXPECT_EQ(v.val, c.real) << name;
    }
    RValue_Free(&v);
  }
  // A value that is no constant expression is reported and stays 0.
  EXPECT_NE(ConsoleText().find("Constant k_variable: the value some_variable + 1 is not a constant expression"),
            std::string::npos)
      << ConsoleText();
  // Evaluating a value leaves no compile error behind.
  EXPECT_EQ(g_ErrorState.codeError, 0);
}

TEST_F(CompileTest, InvalidGameConstantNames) {
  // Taken first to show that a refused name leaves no entry behind, not even an empty one.
  const int32_t before = g_ConstantTable.count;
  EXPECT_EQ(Code_Constant_AddChecked("two words", "1"), 0);
  EXPECT_EQ(Code_Constant_AddChecked("9lives", "1"), 0);
  EXPECT_EQ(Code_Constant_AddChecked("   ", "1"), 0);
  EXPECT_EQ(g_ConstantTable.count, before);
  EXPECT_NE(ConsoleText().find("Tessarine: Constant name two words  is not valid.\n"), std::string::npos)
      << ConsoleText();

  // Prepare stops at the first refused name.
  char* names[] = {MemoryManager_StrDup("p_one", __FILE__, __LINE__), MemoryManager_StrDup("p two", __FILE__, __LINE__),
                   MemoryManager_StrDup("p_three", __FILE__, __LINE__)};
  char* values[] = {MemoryManager_StrDup("1", __FILE__, __LINE__), MemoryManager_StrDup("2", __FILE__, __LINE__),
                    MemoryManager_StrDup("3", __FILE__, __LINE__)};
  g_GameOptions.constantCount = 3;
  g_GameOptions.pConstantNames = names;
  g_GameOptions.pConstantValues = values;
  EXPECT_EQ(Code_Constant_Prepare(), 0);
  RValue v{};
  // Entries before the refused name stay registered: p_one is found, while p_three comes after the
  // failure and is never reached.
  EXPECT_EQ(Code_Constant_Lookup("p_one", &v), 1);
  EXPECT_EQ(Code_Constant_Lookup("p_three", &v), 0);
  // The options are global, so the borrowed arrays are detached before their strings are freed and
  // the arrays go out of scope.
  g_GameOptions.constantCount = 0;
  g_GameOptions.pConstantNames = nullptr;
  g_GameOptions.pConstantValues = nullptr;
  for (char* p : names) MemoryManager::Free(p);
  for (char* p : values) MemoryManager::Free(p);
}

// --- Name resolution and the variable-name table -------------------------------------------

TEST_F(CompileTest, NumberValues) {
  EXPECT_EQ(Code_NumberValue("$ff"), 255);
  EXPECT_EQ(Code_NumberValue("$FF"), 255);
  // A hexadecimal prefix without digits is 0, not an error.
  EXPECT_EQ(Code_NumberValue("$"), 0);
  EXPECT_EQ(Code_NumberValue("0.25"), 0.25);
  EXPECT_EQ(Code_NumberValue("12.5"), 12.5);
  EXPECT_EQ(Code_NumberValue(".5"), 0.5);
  EXPECT_EQ(Code_NumberValue("70000"), 70000);
  // Decimal text gives the real nearest the written number, not a sum of
  // digit x 0.1^k (which makes 0.3 equal 0.1 + 0.2).
  EXPECT_EQ(Code_NumberValue("0.3"), 0.3);
  // In doubles 0.1 + 0.2 is 0.30000000000000004, one step away from the nearest value to 0.3, so
  // an exact comparison tells the two methods apart.
  EXPECT_NE(Code_NumberValue("0.3"), 0.1 + 0.2);
  EXPECT_EQ(Code_NumberValue("5."), 5);
  EXPECT_EQ(Code_NumberValue("123456789012345678901234567890"), 123456789012345678901234567890.0);
  // Four hundred nines lie far above the largest double, about 1.8e308, and become infinity. The
  // next line is the opposite end: 1e-401 is below the smallest double and becomes 0.
  EXPECT_EQ(Code_NumberValue(std::string(400, '9').c_str()), HUGE_VAL);
  EXPECT_EQ(Code_NumberValue(("0." + std::string(400, '0') + "1").c_str()), 0);
}

TEST_F(CompileTest, VariableNameTable) {
  // A new name is appended, so its id is the base plus its place: with five names in the table
  // after the call, the last has the base plus 4. This holds only while no other test has used
  // vt_first before.
  const int32_t first = Code_Variable_FindOrAdd("vt_first");
  EXPECT_EQ(first, kUserVariableBase + Code_Variable_Count() - 1);
  EXPECT_EQ(Code_Variable_FindOrAdd("vt_second"), first + 1);
  EXPECT_EQ(Code_Variable_FindOrAdd("vt_first"), first);
  EXPECT_EQ(Code_Variable_FindExisting("vt_second"), first + 1);
  EXPECT_EQ(Code_Variable_FindExisting("vt_never"), -1);
  EXPECT_STREQ(Code_Variable_GetName(first), "vt_first");
  // This id is one past the last name. The answer is a printable text, so messages can show it
  // without a check for null.
  EXPECT_STREQ(Code_Variable_GetName(kUserVariableBase + Code_Variable_Count()), "<unknown variable>");
  // Builtin variables keep their table index.
  EXPECT_EQ(Code_Variable_Find("x"), Variable_FindBuiltin("x"));
  EXPECT_STREQ(Code_Variable_GetName(Variable_FindBuiltin("x")), "x");
  // The variable area and the loader ask the same table.
  EXPECT_STREQ(Variable_GetName(first), "vt_first");
  // The loader reaches the table through a function pointer, and it has to give the ids that
  // compiled code uses.
  EXPECT_EQ(g_pRunnerVariableFind("vt_second"), first + 1);
}

TEST_F(CompileTest, CompiledCodeMarksTheBuiltinsItNames) {
  Code_Function_Add("named_called", compile_fixture::NoRoutine, 0);
  Code_Function_Add("named_never", compile_fixture::NoRoutine, 0);
  const uint32_t before = Code_NamesVersion();
  // The marks outlast a single compile, so the names here must not occur in the code of an earlier
  // test.
  EXPECT_FALSE(Code_Function_IsNamed("named_called"));
  TextCode t("v = named_called() + view_wport[0];");
  ASSERT_EQ(t.code.Compile("obj_test step"), 1);
  EXPECT_TRUE(Code_Function_IsNamed("named_called"));
  // Being registered is not enough: a name is marked only when compiled code mentions it. An
  // unknown name gives the same plain false.
  EXPECT_FALSE(Code_Function_IsNamed("named_never"));
  EXPECT_FALSE(Code_Function_IsNamed("no_such_builtin"));
  EXPECT_TRUE(Variable_BuiltinIsNamed("view_wport"));
  EXPECT_FALSE(Variable_BuiltinIsNamed("no_such_variable"));
  EXPECT_GT(Code_NamesVersion(), before);
  // Names already named change nothing.
  const uint32_t after = Code_NamesVersion();
  TextCode again("w = named_called() + view_wport[0];");
  ASSERT_EQ(again.code.Compile("obj_test step"), 1);
  // The second text differs in its user variable, w for v, which shows that user variables do not
  // move the version.
  EXPECT_EQ(Code_NamesVersion(), after);
}

TEST_F(CompileTest, UnknownFunction) {
  TextCode t("x = 1;\n  foo(2)");
  EXPECT_EQ(t.code.Compile("obj_test step"), 0);
  // The position counts from 1 within the line and includes the leading blanks, so foo after two
  // spaces is at 3. The quoted line keeps those two spaces after the three that the report adds.
  EXPECT_EQ(LastError(), "Error in code at line 2:\n     foo(2)\n\nat position 3: Unknown function or script: foo");
  // The code object stores its name with the blank turned into an underscore, even when the
  // compile fails.
  EXPECT_STREQ(t.code.m_pName, "obj_test_step");
}

// --- Code units ---------------------------------------------------------------------------

TEST_F(CompileTest, ConstantExpressionNeedsNoMachine) {
  TextCode t("2 * 3", true);
  ASSERT_EQ(t.code.Compile("expr"), 1);
  // The product is folded while compiling, so the unit is just the value 6 and Code_Execute can
  // answer from that.
  EXPECT_EQ(t.code.m_kind, eCODE_CONSTANT);
  RValue result{};
  EXPECT_EQ(Code_Execute(nullptr, nullptr, &t.code, &result), 1);
  EXPECT_EQ(result.val, 6);

  // A code object can be compiled once. The second attempt is reported as an error and does not
  // start over.
  EXPECT_EQ(t.code.Compile("expr"), 0);
  EXPECT_EQ(LastMessage(), "Internal Error: Recompiling compiled code.");
}

TEST_F(CompileTest, EmptyProgramHasNoBytecode) {
  TextCode t("// nothing\n");
  ASSERT_EQ(t.code.Compile("empty"), 1);
  EXPECT_EQ(t.code.m_pVMInstructions, nullptr);
  // A declaration only informs the compiler about a name and produces no instructions, so this
  // unit is as empty as the comment above.
  TextCode u("var a;");
  ASSERT_EQ(u.code.Compile("decl"), 1);
  EXPECT_EQ(u.code.m_pVMInstructions, nullptr);
}

// --- Compiled text against hand-written assembly ----------------------------------------------

// Writes the ids of an assembled unit's references as the loader would,
// through the compiler's own variable table and the builtin registry.
std::vector<uint8_t> AssembleWithIds(const std::string& text) {
  // Passing the compiler's own lookup gives the assembled code the same variable ids as compiled
  // code, so both work on the same globals. String references are not filled in here, hence the
  // check that a program has none.
  const PackCodeUnit unit = vm_test::AssembleUnit("asm", text, Code_Variable_Find);
  EXPECT_TRUE(unit.strings.empty());
  return unit.code;
}

// Compiles and runs a text without an instance. Code outside a with can therefore use only local
// and global variables.
double RunCompiled(const std::string& text) {
  TextCode t(text);
  EXPECT_EQ(t.code.Compile("compiled"), 1) << LastError();
  RValue result{};
  // Starts as undefined so that a program whose return value never arrives fails the check of the
  // kind below and does not pass for a 0.
  RValue_SetUndefined(&result);
  EXPECT_EQ(Code_Execute(nullptr, nullptr, &t.code, &result), 1);
  EXPECT_EQ(RValue_Kind(&result), VALUE_REAL) << text;
  const double value = result.val;
  RValue_Free(&result);
  return value;
}

double RunAssembled(const std::string& text) {
  std::vector<uint8_t> code = AssembleWithIds(text);
  // The buffer is given the vector's bytes, so the vector must stay alive and unchanged until the
  // run is over.
  VMBuffer buffer(code.data(), int32_t(code.size()), false);
  RValue result{};
  RValue_SetUndefined(&result);
  VM_ForgetVerified();
  VM_Execute("assembled", nullptr, nullptr, &buffer, &result, nullptr, nullptr);
  EXPECT_EQ(RValue_Kind(&result), VALUE_REAL) << text;
  const double value = result.val;
  RValue_Free(&result);
  return value;
}

// One program written twice, as source text and as assembly, with the number both must return. The
// expected value is worked out by hand, so a mistake shared by both forms still shows.
struct Program {
  const char* name;
  const char* text;
  const char* assembly;
  double expected;
};

// In the assembly the first type suffix belongs to the top of the stack, so "sub.d.v" takes a
// double from the variable below it. A store to an array element pushes the value, then the
// instance, then the index, and -7 stands for local. Two indices fold into one: a[1, 2] is 1 *
// 32000 + 2 = 32002. Arguments of a call are pushed from last to first. A repeat keeps its counter
// on the stack, so a break has to land on the popz that drops it.
const Program kPrograms[] = {
    {"for loop",
     "var i, s; s = 0; for (i = 0; i < 10; i += 1) s += i; return s;",
     R"(      push.e 0
            pop.v.i local.s
            push.e 0
            pop.v.i local.i
      top:  push.v local.i
            push.e 10
            slt.i.v
            bf done
            push.v local.s
            push.v local.i
            add.v.v
            pop.v.v local.s
            push.v local.i
            push.e 1
            add.i.v
            pop.v.v local.i
            b top
      done: push.v local.s
            ret.v)",
     45},
    {"repeat",
     "var n; n = 0; repeat 5 n += 2; return n;",
     R"(      push.e 0
            pop.v.i local.n
            push.e 5
      loop: dup.i
            push.e 0
            sle.i.i
            bt done
            push.v local.n
            push.e 2
            add.i.v
            pop.v.v local.n
            push.e 1
            sub.i.i
            b loop
      done: popz.i
            push.v local.n
            ret.v)",
     10},
    {"while with break and continue",
     "var i, s; i = 0; s = 0; while (true) { i += 1; if i > 10 break; if i mod 2 == 0 continue; s += i } return s",
     R"(      push.e 0
            pop.v.i local.i
            push.e 0
            pop.v.i local.s
      top:  push.v local.i
            push.e 1
            add.i.v
            pop.v.v local.i
            push.v local.i
            push.e 10
            sgt.i.v
            bt done
            push.v local.i
            push.e 2
            mod.i.v
            push.e 0
            seq.i.v
            bt top
            push.v local.s
            push.v local.i
            add.v.v
            pop.v.v local.s
            b top
      done: push.v local.s
            ret.v)",
     25},
    {"do until",
     "var i; i = 0; do i += 3 until i > 10; return i",
     R"(      push.e 0
            pop.v.i local.i
      top:  push.v local.i
            push.e 3
            add.i.v
            pop.v.v local.i
            push.v local.i
            push.e 10
            sle.i.v
            bt top
            push.v local.i
            ret.v)",
     12},
    {"switch falls through from the default",
     "var k, r; k = 2; r = 0; switch (k) { case 1: r = r * 10 + 1; default: r = r * 10 + 2; case 2: r = r * 10 + 3 } "
     "return r",
     R"(      push.e 2
            pop.v.i local.k
            push.e 0
            pop.v.i local.r
            push.v local.k
            push.e 1
            seq.i.v
            bt one
            b two
      one:  push.v local.r
            push.e 10
            mul.i.v
            push.e 1
            add.i.v
            pop.v.v local.r
      two:  push.v local.r
            push.e 10
            mul.i.v
            push.e 2
            add.i.v
            pop.v.v local.r
            push.v local.r
            push.e 10
            mul.i.v
            push.e 3
            add.i.v
            pop.v.v local.r
            push.v local.r
            ret.v)",
     23},
    {"continue inside a switch inside a loop",
     "var i, s; s = 0; for (i = 0; i < 6; i += 1) { switch (i mod 3) { case 0: continue; case 1: s += 10; break; "
     "default: s += 1; } s += 100 } return s",
     R"(      push.e 0
            pop.v.i local.s
            push.e 0
            pop.v.i local.i
      top:  push.v local.i
            push.e 6
            slt.i.v
            bf done
            push.v local.i
            push.e 3
            mod.i.v
            dup.v
            push.e 0
            seq.i.v
            bt zero
            dup.v
            push.e 1
            seq.i.v
            bt one
            popz.v
            push.v local.s
            push.e 1
            add.i.v
            pop.v.v local.s
            b more
      one:  popz.v
            push.v local.s
            push.e 10
            add.i.v
            pop.v.v local.s
      more: push.v local.s
            push.e 100
            add.i.v
            pop.v.v local.s
            b step
      zero: popz.v
      step: push.v local.i
            push.e 1
            add.i.v
            pop.v.v local.i
            b top
      done: push.v local.s
            ret.v)",
     422},
    {"integer division and remainder",
     "var a, b; a = -7; b = 2; return (a div b) * 100 + a mod 3",
     R"(      push.e -7
            pop.v.i local.a
            push.e 2
            pop.v.i local.b
            push.v local.a
            push.v local.b
            rem.v.v
            push.e 100
            mul.i.v
            push.v local.a
            push.e 3
            mod.i.v
            add.v.v
            ret.v)",
     -301},
    {"arrays",
     "var a, i, s; for (i = 0; i < 5; i += 1) a[i] = i * i; a[1, 2] = 7; s = a[1, 2]; "
     "for (i = 0; i < 5; i += 1) s += a[i]; return s",
     R"(      push.e 0
            pop.v.i local.i
      fill: push.v local.i
            push.e 5
            slt.i.v
            bf filled
            push.v local.i
            push.v local.i
            mul.v.v
            push.e -7
            push.v local.i
            conv.v.i
            pop.v.v stack.a[]
            push.v local.i
            push.e 1
            add.i.v
            pop.v.v local.i
            b fill
      filled: push.e 7
            push.e -7
            push.i 32002
            pop.v.i stack.a[]
            push.e -7
            push.i 32002
            push.v stack.a[]
            pop.v.v local.s
            push.e 0
            pop.v.i local.i
      sum:  push.v local.i
            push.e 5
            slt.i.v
            bf done
            push.v local.s
            push.e -7
            push.v local.i
            conv.v.i
            push.v stack.a[]
            add.v.v
            pop.v.v local.s
            push.v local.i
            push.e 1
            add.i.v
            pop.v.v local.i
            b sum
      done: push.v local.s
            ret.v)",
     37},
    {"globals",
     "global.g = 4; global.g *= 3; return global.g",
     R"(      push.e 4
            pop.v.i global.g
            push.v global.g
            push.e 3
            mul.i.v
            pop.v.v global.g
            push.v global.g
            ret.v)",
     12},
    {"comparisons and logic",
     "var a; a = 5; return (a > 3 && a < 10) + (a == 5) * 2 + !(a <> 5) * 4",
     R"(      push.e 5
            pop.v.i local.a
            push.v local.a
            push.e 3
            sgt.i.v
            push.v local.a
            push.e 10
            slt.i.v
            and.b.b
            conv.b.i
            push.v local.a
            push.e 5
            seq.i.v
            conv.b.i
            push.e 2
            mul.i.i
            add.i.i
            push.v local.a
            push.e 5
            sne.i.v
            not.b
            conv.b.i
            push.e 4
            mul.i.i
            add.i.i
            conv.i.v
            ret.v)",
     7},
    {"builtin call",
     "var a; a = 2; return test_add(1, a, 3) + 1",
     R"(      push.e 2
            pop.v.i local.a
            push.e 3
            conv.i.v
            push.v local.a
            push.e 1
            conv.i.v
            call.i test_add 3
            push.e 1
            add.i.v
            ret.v)",
     7},
    {"nested repeat with break",
     "var s; s = 0; repeat 3 { repeat 4 { s += 1; if s mod 4 == 2 break } } return s",
     R"(      push.e 0
            pop.v.i local.s
            push.e 3
      outer: dup.i
            push.e 0
            sle.i.i
            bt outerdone
            push.e 4
      inner: dup.i
            push.e 0
            sle.i.i
            bt innerdone
            push.v local.s
            push.e 1
            add.i.v
            pop.v.v local.s
            push.v local.s
            push.e 4
            mod.i.v
            push.e 2
            seq.i.v
            bt innerdone
            push.e 1
            sub.i.i
            b inner
      innerdone: popz.i
            push.e 1
            sub.i.i
            b outer
      outerdone: popz.i
            push.v local.s
            ret.v)",
     10},
    {"bits and shifts",
     "var a; a = 12; return (a | 3) + (a & 10) + (a ^ 5) + (a << 2) + (a >> 1) + ~a",
     R"(      push.e 12
            pop.v.i local.a
            push.v local.a
            conv.v.i
            push.e 3
            or.i.i
            push.v local.a
            conv.v.i
            push.e 10
            and.i.i
            add.i.i
            push.v local.a
            conv.v.i
            push.e 5
            xor.i.i
            add.i.i
            push.v local.a
            conv.v.i
            push.e 2
            shl.i.i
            add.i.i
            push.v local.a
            conv.v.i
            push.e 1
            shr.i.i
            add.i.i
            push.v local.a
            conv.v.i
            not.i
            add.i.i
            conv.i.v
            ret.v)",
     73},
    {"compound assignment to an element",
     "var a; a[2] = 5; a[2] += 3; a[2] *= 2; return a[2]",
     R"(      push.e 5
            push.e -7
            push.e 2
            pop.v.i stack.a[]
            push.e -7
            push.e 2
            push.v stack.a[]
            push.e 3
            add.i.v
            push.e -7
            push.e 2
            pop.v.v stack.a[]
            push.e -7
            push.e 2
            push.v stack.a[]
            push.e 2
            mul.i.v
            push.e -7
            push.e 2
            pop.v.v stack.a[]
            push.e -7
            push.e 2
            push.v stack.a[]
            ret.v)",
     16},
    {"large numbers",
     "var a; a = 70000; a += 5000000000; return a - 0.5",
     R"(      push.i 70000
            pop.v.i local.a
            push.v local.a
            push.l 5000000000
            add.l.v
            pop.v.v local.a
            push.v local.a
            push.d 0.5
            sub.d.v
            ret.v)",
     5000069999.5},
};

// Only the results are compared, never the bytecode, so the compiler is free to choose other
// instructions than the hand-written ones as long as the number is the same.
TEST_F(CompileTest, CompiledTextMatchesAssembly) {
  // In the switch row the default stands before case 2 and is taken although k is 2: r becomes 2
  // and then 23. In the row with continue, i of 0 and 3 add nothing, 1 and 4 add 110 each and 2
  // and 5 add 101 each, 422 in all. The division row truncates towards zero: -7 div 2 is -3 and -7
  // mod 3 is -1, giving -301.
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    try {
      // Three more results: the while row adds the odd numbers 1 to 9, which is 25. The nested
      // repeat leaves its inner loop at s = 2, 6 and 10, the last of these in the third outer
      // round. The bits row is 15 + 8 + 9 + 48 + 6 - 13 = 73.
      const double compiled = RunCompiled(p.text);
      const double assembled = RunAssembled(p.assembly);
      EXPECT_EQ(compiled, p.expected);
      EXPECT_EQ(assembled, p.expected);
    } catch (const ProcessEnd&) {
      // A fatal error in one program is recorded and the loop goes on. The error flag is cleared
      // because it is global and would otherwise still be set for the next program.
      ADD_FAILURE() << (g_ErrorState.pLastError != nullptr ? g_ErrorState.pLastError : "fatal error");
      g_ErrorState.fatalError = 0;
    }
  }
}

// n instances of object 0 (ids from 100001) in the run list and the table,
// for the with tests; RemoveInstances takes them out again.
std::vector<CInstance*> AddInstances(int32_t n) {
  // Comes first because the run list used below is reached through g_Instances.
  Instance_Init();
  std::vector<CInstance*> instances;
  for (int32_t i = 0; i < n; i++) {
    CInstance* inst = new CInstance(100001 + i, 0, 0.0f, 0.0f);
    // An instance has to be in both places, the run list and the id table, and RemoveInstances
    // undoes both. The caller owns the objects and must hand the same vector back.
    g_Instances.pRunList->InsertByDepth(inst);
    Instance_AddToTable(inst);
    instances.push_back(inst);
  }
  return instances;
}
void RemoveInstances(const std::vector<CInstance*>& instances) {
  for (CInstance* inst : instances) {
    // Both links are removed before the delete, so neither the list nor the table is left with a
    // dangling pointer.
    g_Instances.pRunList->Remove(inst);
    Instance_RemoveFromTable(inst);
    delete inst;
  }
}

TEST_F(CompileTest, WithMatchesAssembly) {
  const std::vector<CInstance*> instances = AddInstances(3);
  // The first with adds 3 for each of three instances, making 9. The second adds 1 and breaks at
  // the first instance, making 10. The last has no instance to run for, so its -1 is never stored.
  const char* text =
      "global.s = 0; with (all) { v = 3; global.s += v; } with (all) { global.s += 1; break; } "
      "with (noone) global.s = -1; return global.s";
  // The -3 on the stack selects all instances. Pushenv enters the first one and jumps to the
  // popenv if there is none; popenv goes back to the body for the next. The break cannot simply
  // jump behind the loop: it goes to popenv.unwind, which leaves the with and skips the remaining
  // instances. The with over noone is left out here, as it has no effect on the result.
  const char* assembly = R"(
        push.e 0
        pop.v.i global.s
        push.e -3
        pushenv end1
  body1: push.e 3
        pop.v.i self.v
        push.v global.s
        push.v self.v
        add.v.v
        pop.v.v global.s
  end1: popenv body1
        push.e -3
        pushenv end2
  body2: push.v global.s
        push.e 1
        add.i.v
        pop.v.v global.s
        b out
  end2: popenv body2
        b after
  out:  popenv.unwind
  after: push.v global.s
        ret.v)";
  try {
    EXPECT_EQ(RunCompiled(text), 10);
    EXPECT_EQ(RunAssembled(assembly), 10);
  } catch (const ProcessEnd&) {
    ADD_FAILURE() << (g_ErrorState.pLastError != nullptr ? g_ErrorState.pLastError : "fatal error");
    g_ErrorState.fatalError = 0;
  }
  // Stands after the catch so that the instances are removed even when a run ended in a fatal
  // error.
  RemoveInstances(instances);
}

// More instances than a with gathers in place: each is visited once.
TEST_F(CompileTest, WithVisitsEveryInstanceOfALongList) {
  // Each instance receives its visiting number in v, so the second loop adds 1 to 300, which is
  // 300 * 301 / 2 = 45150. The result packs both checks into one number: the sum times 1000 plus
  // the count of visits. A skipped or repeated instance would change it.
  const std::vector<CInstance*> instances = AddInstances(300);
  try {
    EXPECT_EQ(RunCompiled("global.k = 0; with (all) { global.k += 1; v = global.k; } "
                          "global.s = 0; with (all) global.s += v; return global.s * 1000 + global.k"),
              45150.0 * 1000 + 300);
  } catch (const ProcessEnd&) {
    ADD_FAILURE() << (g_ErrorState.pLastError != nullptr ? g_ErrorState.pLastError : "fatal error");
    g_ErrorState.fatalError = 0;
  }
  RemoveInstances(instances);
}

// --- The packer's compile -----------------------------------------------------------------

class PackCompileTest : public CompileTest {
 protected:
  static void SetUpTestSuite() {
    CompileTest::SetUpTestSuite();
    // These two are only compiled against, never run, so the routine does not matter; their names
    // and argument counts do.
    Code_Function_Add("variable_global_set", F_TestAdd, 2);
    Code_Function_Add("variable_local_array_set", F_TestAdd, 3);
  }
  void SetUp() override {
    CompileTest::SetUp();
    PackCompileNames names;
    names.objects = {"obj_a", "obj_b"};
    names.sprites = {"spr_a"};
    names.scripts = {"scr_first", "scr_second"};
    names.rooms = {"rm_start"};
    // Values are source text, not finished values, which is why the greeting carries its own
    // quotes.
    names.constants = {{"MAX_HP", "100"}, {"GREETING", "'hi'"}};
    std::string error;
    ASSERT_TRUE(PackCompile_Begin(names, error)) << error;
  }
  void TearDown() override {
    // Closes the session before the base class takes down what it was built on, the reverse of
    // SetUp.
    PackCompile_End();
    CompileTest::TearDown();
  }
};

TEST_F(PackCompileTest, ReferencesByName) {
  std::string error;
  // The declaring unit goes first: without it score2 in the next unit would not be known as a
  // global.
  ASSERT_TRUE(PackCompile_Declare("tql_Script_init", "globalvar score2; score2 = 0", error)) << error;
  PackCodeUnit unit;
  ASSERT_TRUE(PackCompile_Code("tql_Object_obj_a_Step_0",
                               "x = spr_a + MAX_HP; score2 += 1; obj_b.hp = GREETING; scr_second(1); "
                               "script_execute(scr_first); test_add(rm_start, 2); var t; t[1] = 'text';",
                               unit, error))
      << error;
  EXPECT_EQ(unit.name, "tql_Object_obj_a_Step_0");
  const std::vector<std::string> words = Disasm(unit.code.data(), int32_t(unit.code.size()));
  // Resource names and constants are folded in; a globalvar name is a global.
  EXPECT_EQ(words[0], "push.e 100");
  EXPECT_EQ(words[1], "pop.v.i globalvar.x");
  EXPECT_EQ(words[2], "push.v global.score2");

  std::vector<std::string> variables, functions, strings;
  // References are listed in the order of the code. The compound assignment names score2 twice,
  // for its read and its write; hp carries the object index 1 of obj_b; the element of t takes its
  // instance from the stack. Resource names such as spr_a are missing because they became numbers.
  for (const PackRef& r : unit.variables)
    variables.push_back(r.name + "@" + (r.instanceType == kPackInstanceFromStack ? "stack" : std::to_string(r.instanceType)));
  for (const PackRef& r : unit.functions) functions.push_back(r.name);
  for (const PackRef& r : unit.strings) strings.push_back(r.name);
  EXPECT_EQ(variables, (std::vector<std::string>{"x@-6", "score2@-5", "score2@-5", "hp@1", "t@stack"}));
  // Only callees are listed here. The scr_first passed to script_execute is a plain index, so it
  // leaves no reference.
  EXPECT_EQ(functions, (std::vector<std::string>{"scr_second", "script_execute", "test_add"}));
  EXPECT_EQ(strings, (std::vector<std::string>{"hi", "text"}));
  EXPECT_EQ(unit.locals, 0u);
  // Every reference sits on the instruction that names it.
  for (const PackRef& r : unit.strings) EXPECT_EQ(VM_ReadWord(&unit.code[r.offset]) >> 16, 0xC006u);
  // The offset of a reference is that of the instruction word, not of the operand behind it.
  for (const PackRef& r : unit.functions) EXPECT_EQ(VM_Opcode(VM_ReadWord(&unit.code[r.offset])), eVM_CALL);
}

TEST_F(PackCompileTest, ErrorsNameTheUnit) {
  PackCodeUnit unit;
  std::string error;
  EXPECT_FALSE(PackCompile_Code("tql_Script_bad", "x = ;", unit, error));
  // The unit's name is put in front of the compiler's own report, so a failure among many units
  // can be traced. The position is that of the semicolon, the fifth character.
  EXPECT_EQ(error, "tql_Script_bad: Error in code at line 1:\n   x = ;\n\nat position 5: Unexpected symbol in expression.");
  EXPECT_FALSE(PackCompile_Code("tql_Script_bad", "nope()", unit, error));
  EXPECT_EQ(error, "tql_Script_bad: Error in code at line 1:\n   nope()\n\nat position 1: Unknown function or script: nope");
}

TEST_F(PackCompileTest, UnitsTheRunnerWouldRefuseAreRefusedWithTheirLine) {
  // A hand-made unit: line 1 pushes an integer, line 2 drops a value there.
  const std::string text = "x = 1;\ny = 2;\n";
  PackCodeUnit unit;
  // Instruction words are stored with the low byte first. The push leaves a four-byte integer, but
  // the popz asks for a whole variable value, so the stack does not balance at offset 4, the
  // second word.
  for (uint32_t word : {VM_MakeWord(eVM_PUSH, eVMT_ERROR, 0, 1), VM_MakeWord(eVM_POPZ, eVMT_VARIABLE, 0, 0)})
    for (int k = 0; k < 4; ++k) unit.code.push_back(uint8_t(word >> (8 * k)));
  for (int32_t entry : {0, 0, 4, 7})
    for (int k = 0; k < 4; ++k) unit.lines.push_back(uint8_t(uint32_t(entry) >> (8 * k)));
  std::string error;
  EXPECT_FALSE(PackCompile_CheckUnit("tql_Script_scr_hand", text, unit, error));
  EXPECT_EQ(error, "tql_Script_scr_hand: line 2: the code compiles to bytecode the runner refuses (unbalanced stack "
                   "at offset 4); please report it with this code");
  // The same words balanced pass; so does every unit the generator writes
  // for leaving a loop inside a switch.
  unit.code[4 + 2] = eVMT_ERROR;  // popz of the pushed integer
  // The patched byte is the third of the second word, the one that holds the types, so popz now
  // takes the integer that was pushed. Opcode and line table are unchanged.
  EXPECT_TRUE(PackCompile_CheckUnit("tql_Script_scr_hand", text, unit, error)) << error;
  // The return leaves a repeat and a switch at once, with the counter of one and the value of the
  // other possibly still on the stack. Both have to be dropped with their own types for the unit
  // to balance.
  ASSERT_TRUE(PackCompile_Code("tql_Script_scr_ret",
                               "var s; s = argument0; switch (s) { case \"a\": repeat (2) { return \"r\"; } break; }"
                               " return \"n\";",
                               unit, error))
      << error;
  EXPECT_TRUE(PackCompile_Check("tql_Script_scr_ret", "switch (1) { case 1: while (true) { exit; } }", error)) << error;
  // A mistake in the text is left to the runner's own report.
  EXPECT_TRUE(PackCompile_Check("tql_Script_bad", "x = ;", error));
}

TEST_F(PackCompileTest, NamesReadButNeverSetAreWarnedOfAtTheirFirstRead) {
  // Set by assignment (also through an instance or an index), by a compound
  // assignment, by var and globalvar, by a later unit, or by assembled code;
  // constants and builtin variables are never user variables.
  const char* a =
      "hp = 3;\n"
      "global.total = hp + lives_left + from_asm;\n"
      "t = buffer_u8 + buffer_s16 + x + MAX_HP;\n"
      "obj_b.speed2 = 1; score3 += 1;\n"
      "x = spedd2 + obj_b.speed2 + spedd2;\n";
  const char* b =
      "var k; globalvar g;\n"
      "k = g;\n"
      "for (i = 0; i < 2; i += 1) k += arr[i] + names[i];\n"
      "lives_left = 3; names[0] = 1;\n"
      "variable_global_set('by_name', 1); variable_local_array_set('cells', 0, 1); y = by_name + cells[0];\n";
  // Tells the session about a name that assembled code sets, as no compiled text would show it.
  PackCompile_NoteSet("from_asm");
  PackCodeUnit unit;
  std::string error;
  ASSERT_TRUE(PackCompile_Code("tql_Object_obj_a_Create_0", a, unit, error, "objects/a.code")) << error;
  ASSERT_TRUE(PackCompile_Code("tql_Script_scr_first", b, unit, error, "scripts/b.code")) << error;
  ASSERT_TRUE(PackCompile_Code("tql_Script_scr_second", "\n\nq = unknown_c;", unit, error)) << error;
  // Asked for after all units are compiled, since a later unit may still set a name. The warnings
  // come in the order in which the units were compiled.
  EXPECT_EQ(PackCompile_Warnings(), (std::vector<std::string>{
                                        "objects/a.code:5:5: warning: spedd2 is read but never set",
                                        "scripts/b.code:3:33: warning: arr is read but never set",
                                        "tql_Script_scr_second:3:5: warning: unknown_c is read but never set"}));
}

TEST_F(PackCompileTest, NamesOneEditFromAResourceOrOfAnotherKindAskWhetherItWasMeant) {
  PackCompileNames names;
  names.objects = {"obj_player"};
  names.sprites = {"spr_coin"};
  names.sounds = {"snd_jump"};
  names.rooms = {"rm_title", "rm_play"};
  std::string error;
  // SetUp has already begun a session with other names. This second call replaces them, and the
  // single PackCompile_End in TearDown is enough for both.
  ASSERT_TRUE(PackCompile_Begin(names, error)) << error;
  const char* code =
      "a = rm_plya;\n"      // two neighbours swapped
      "b = snd_jmp;\n"      // a letter removed
      "c = obj_playerr;\n"  // a letter added
      "d = spr_coim;\n"     // a letter changed
      "e = snd_coin;\n"     // the sprite's words under a sound's prefix
      "f = rm_plaay2;\n"    // two edits: no guess
      "g = coin;\n";        // no prefix: no guess
  PackCodeUnit unit;
  ASSERT_TRUE(PackCompile_Code("tql_Object_obj_player_Create_0", code, unit, error, "create.code")) << error;
  // Each read is at column 5, behind a one-letter name, the equals sign and two blanks. The name
  // snd_coin is more than one edit from any resource and gets its hint only because the part after
  // the prefix equals that of spr_coin.
  EXPECT_EQ(PackCompile_Warnings(),
            (std::vector<std::string>{
                "create.code:1:5: warning: rm_plya is read but never set; did you mean rm_play?",
                "create.code:2:5: warning: snd_jmp is read but never set; did you mean snd_jump?",
                "create.code:3:5: warning: obj_playerr is read but never set; did you mean obj_player?",
                "create.code:4:5: warning: spr_coim is read but never set; did you mean spr_coin?",
                "create.code:5:5: warning: snd_coin is read but never set; did you mean spr_coin?",
                "create.code:6:5: warning: rm_plaay2 is read but never set",
                "create.code:7:5: warning: coin is read but never set",
            }));
  // The argument replaces the word "warning" and leaves the rest alone. Asking again gives the
  // same list, so reading it does not use it up.
  EXPECT_EQ(PackCompile_Warnings("error").front(),
            "create.code:1:5: error: rm_plya is read but never set; did you mean rm_play?");
}

TEST_F(PackCompileTest, InvalidConstantIsRefused) {
  PackCompileNames names;
  names.constants = {{"bad name", "1"}};
  std::string error;
  PackRefusedConstant refused;
  // The third argument is filled on failure, so a caller can point at the constant without taking
  // the message apart; nameAtFault tells that its name, not its value, was refused.
  EXPECT_FALSE(PackCompile_Begin(names, error, &refused));
  EXPECT_EQ(error, "options: constant name \"bad name\" is not valid");
  EXPECT_EQ(refused.name, "bad name");
  EXPECT_TRUE(refused.nameAtFault);
}

}  // namespace
