// The tree interpreter: code text compiled without bytecode and run by
// walking its tree, as "-oldexec" runs it. Local variables only, so no game
// world is needed; the value left by return is the code's result.
#include "Compile_fixture.h"
#include "Files/Code/Code_Interpret.h"
#include "Files/Option/Option_Main.h"
#include "Files/Code/Variable_Main.h"

using namespace compile_fixture;

namespace {

// Shared by both script functions below and set back to 0 in SetUp, so a test reads only the calls
// made by its own code.
int g_Calls = 0;
// Returns the argument count it was given, so count_call(1, 2, 3) yields 3. It is registered with
// a count of -1 and is called here with two and with three arguments.
void F_Count(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
  ++g_Calls;
  RValue_SetReal(&result, argc);
}

// The post-increment hands out the old count: 0 on the first call, 1 on the second. This lets one
// compiled text take a different branch on each run.
void F_CallsSoFar(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, g_Calls++); }

class InterpretTest : public ::testing::Test {
 protected:
  // Runs once for the suite. The two functions must be registered before a text that names them is
  // compiled.
  static void SetUpTestSuite() {
    SetUpWorld();
    Code_Function_Add("count_call", F_Count, -1);
    Code_Function_Add("calls_so_far", F_CallsSoFar, 0);
  }
  void SetUp() override {
    // Set before Run compiles, since the tests need code built for the tree walk. The flag is
    // global, so TearDown turns it on again for other suites.
    g_Code.useVM = false;
    g_GameOptions.uninitialisedAreErrors = false;
    Variable_InitGlobals();
    g_Calls = 0;
  }
  void TearDown() override {
    g_Code.useVM = true;
    g_GameOptions.uninitialisedAreErrors = false;
  }

  // Compiles and runs the text; the result as text ("error: MESSAGE" after a
  // failure).
  std::string Run(const std::string& text) {
    TextCode code(text);
    // The "compile: " prefix keeps a text that failed to compile apart from one that failed while
    // running.
    if (code.code.Compile("test") == 0) return "compile: " + LastMessage();
    RValue result{};
    // Code that ends without returning a value leaves this kind in place, and it is then reported
    // as "undefined".
    result.kind = VALUE_UNDEFINED;
    // Cleared so that an error from an earlier text in the same test does not count against this
    // one.
    g_ErrorState.codeError = 0;
    const int ok = Code_Interpret(nullptr, nullptr, &code.code, &result);
    std::string out;
    if (ok == 0) out = "error: " + LastMessage();
    else if (RValue_Kind(&result) == VALUE_REAL) out = Number(result.val);
    else if (RValue_Kind(&result) == VALUE_STRING) out = result.pString != nullptr ? result.pString : "";
    else out = "undefined";
    // Freed only after the text has been copied into out, because pString belongs to the result.
    RValue_Free(&result);
    return out;
  }
};

// The value 0.5 is false for if, yet true for while and until. Repeat counts and array indices
// round halves to the even number: 2.5 gives 2 and 3.5 gives 4 passes, while a[1.5] and a[2.5]
// both read a[2].
TEST_F(InterpretTest, StatementsFollowTheirTruthAndCountRules) {
  // A default label is entered where it stands, even if a later case matches: switch (2) runs
  // default, then falls into case 2, giving 1 + 10 = 11. A number does not match a string case. A
  // continue inside a switch acts on the enclosing loop, so the pass with i == 2 skips its count
  // and 4 of 5 remain.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"return 5;", "5"},
      {"if (0.5) return 1; else return 2;", "2"},
      {"if (0.51) return 1; else return 2;", "1"},
      {"var n, c; n = 0; c = 0.5; while (c) { n += 1; c = 0; } return n;", "1"},
      {"var n; n = 0; do { n += 1; } until (0.5); return n;", "1"},
      {"var n; n = 0; repeat (2.5) n += 1; return n;", "2"},
      {"var n; n = 0; repeat (3.5) n += 1; return n;", "4"},
      {"var n; n = 0; repeat (-3) n += 1; return n;", "0"},
      {"var n, i; n = 0; for (i = 0; i < 10; i += 1) { if (i == 3) break; n += 1; } return n;", "3"},
      {"var s; s = 0; switch (2) { default: s += 1; case 2: s += 10; } return s;", "11"},
      {"var s; s = 0; switch (\"b\") { case \"a\": s = 1; break; case \"b\": s = 2; break; } return s;", "2"},
      {"var s; s = 0; switch (2) { case \"2\": s = 1; } return s;", "0"},
      {"var n, i; n = 0; i = 0; while (i < 5) { i += 1; switch (i) { case 2: continue; } n += 1; } return n;", "4"},
      {"var a; a[0] = 10; a[1] = 11; a[2] = 12; return a[2.5];", "12"},
      {"var a; a[0] = 10; a[1] = 11; a[2] = 12; return a[1.5];", "12"},
      {"var a; a[1, 2] = 7; return a[1, 2];", "7"},
      {"var a; a[3] = 1; return a[-1];", "error: Negative array index"},
      {"var a; a[3] = 1; return a[32000];", "error: Array index >= 32000"},
      {"var a; a[\"x\"] = 1;", "error: Wrong type of array index"},
      {"var n; return n;", "error: Unknown variable n"},
      {"var n; n += 1; return n;", "error: Unknown variable n"},
      {"var n; n = \"a\"; n += 1;", "error: Wrong type of arguments to +.\ncannot add a string and a number"},
      {"var n; n = \"Score: \"; return n + 3;", "error: Wrong type of arguments to +.\ncannot add a string and a number"},
      {"var n; n = \"a\"; return 2 < n;", "error: Cannot compare arguments.\ncannot compare a number and a string"},
      {"repeat (\"x\") {}", "error: Repeat count must be a number"},
      {"while (\"x\") {}", "error: bool expression expected"},
      {"if (\"x\") {}", "error: Expression expected"},
      {"exit; return 3;", "undefined"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.text), c.expected) << c.text;
}

TEST_F(InterpretTest, LocalsDoNotSurviveTheRun) {
  // The first run gets 0 and sets n. The second gets 1 and reads n before any write, which fails
  // unless the old local is still there.
  TextCode code("var n; if (calls_so_far() == 0) n = 1; else n += 1; return n;");
  ASSERT_EQ(code.code.Compile("test"), 1);
  RValue result{};
  EXPECT_EQ(Code_Interpret(nullptr, nullptr, &code.code, &result), 1);
  EXPECT_EQ(result.val, 1.0);
  // The second run finds no n of the first.
  g_ErrorState.codeError = 0;
  EXPECT_EQ(Code_Interpret(nullptr, nullptr, &code.code, &result), 0);
  EXPECT_EQ(LastMessage(), "Unknown variable n");
  RValue_Free(&result);
}

TEST_F(InterpretTest, UninitialisedReadsAreFatalWhenTheGameOptionIsOn) {
  // The read, plain or of a compound assignment, ends the game with the
  // fatal error's code, and the code stops there: m is never set.
  g_GameOptions.uninitialisedAreErrors = true;
  for (const char* text : {"var n, m; m = n; m = 5; return m;", "var n, m; n += 1; m = 5; return m;"}) {
    // Cleared for each text, so the second one has to end the game by itself.
    g_ErrorState.gameEnded = false;
    EXPECT_EQ(Run(text), "undefined") << text;
    EXPECT_TRUE(Code_GameEnded()) << text;
    EXPECT_EQ(Code_EndExitCode(), -1) << text;
  }
  // TearDown does not reset these two, and later tests would otherwise start with the game already
  // ended.
  g_ErrorState.gameEnded = false;
  g_ErrorState.fatalError = 0;
}

TEST_F(InterpretTest, AFailingArgumentCallsNothing) {
  // The bad index is in the second argument, so the call is dropped although the first argument
  // was already valid.
  EXPECT_EQ(Run("var a; a[0] = 1; count_call(1, a[-1]);"), "error: Negative array index");
  EXPECT_EQ(g_Calls, 0);
  EXPECT_EQ(Run("return count_call(1, 2, 3);"), "3");
  EXPECT_EQ(g_Calls, 1);
}

TEST_F(InterpretTest, GlobalvarWritesWithoutTargetGoToTheGlobals) {
  // Run passes no instance, so the bare write to gv can only succeed by reaching the global that
  // global.gv reads back.
  EXPECT_EQ(Run("globalvar gv; gv = 4; return global.gv;"), "4");
}

}  // namespace
