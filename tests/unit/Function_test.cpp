#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Function/Function_Event.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Transition.h"
#include "Files/Step/Run_HighScore.h"
#include "Files/Startup/Runner_Main.h"

namespace {

// The tests compare the addresses of these two to see which routine an entry holds; none of them
// calls either one.
void F_One(RValue& Result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&Result, 1); }
void F_Two(RValue& Result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&Result, 2); }

int FindScript(const char* name) { return std::strcmp(name, "draw_text") == 0 ? 7 : -1; }
// Answers to draw_text as well as ext_fn, so that a script, an extension and a builtin can all
// claim draw_text at once and the lookup order decides.
int FindExtension(const char* name) {
  return std::strcmp(name, "draw_text") == 0 || std::strcmp(name, "ext_fn") == 0 ? 3 : -1;
}
int ExtensionArgs(int id) { return id == 3 ? 4 : -100; }

class FunctionTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // With the hooks null there is no script or extension area, so a test starts from builtins alone
  // and installs only what it needs.
  static void Reset() {
    Code_Function_Free();
    g_pScriptFind = nullptr;
    g_pExtensionFindFunction = nullptr;
    g_pExtensionGetArgCount = nullptr;
    g_Code.native = false;
  }
};

TEST_F(FunctionTest, FirstRegistrationWinsAndReplaceChangesOnlyIt) {
  Code_Function_Add("draw_text", F_One, 3);
  Code_Function_Add("draw_text", F_One, 5);
  // Starts from a value no lookup gives, so the 0 below was written by the call.
  int32_t id = -5;
  ASSERT_EQ(Code_Function_Find("draw_text", &id), 1);
  EXPECT_EQ(id, 0);
  Code_Function_Replace("draw_text", F_Two);
  EXPECT_EQ(g_Builtins.pFunctions[0].routine, F_Two);
  EXPECT_EQ(g_Builtins.pFunctions[1].routine, F_One);
  // Replacing a name that was never registered neither adds an entry nor touches the existing
  // ones.
  Code_Function_Replace("nothing_like_it", F_Two);
  EXPECT_EQ(g_Builtins.pFunctions[1].routine, F_One);
  EXPECT_EQ(Code_Function_ArgCount(1), 5);
  // Names compare byte for byte.
  EXPECT_EQ(Code_Function_Find("Draw_text", &id), 0);
  EXPECT_EQ(id, -1);
}

// A name registered once per argument count: a call finds the entry of its
// count; any other count, and a name registered once, keep the first entry.
TEST_F(FunctionTest, ACallFindsTheEntryOfItsArgumentCount) {
  // The entries get the indices 0 to 3 in this order. Looking up to_gui gives 0, and asking for
  // one argument moves on to entry 2; two arguments match neither entry, so 0 stays. An id from
  // the script range is returned unchanged.
  Code_Function_Add("to_gui", F_One, 0);
  Code_Function_Add("other", F_One, 1);
  Code_Function_Add("to_gui", F_Two, 1);
  Code_Function_Add("any", F_One, -1);
  int32_t id = -1;
  ASSERT_EQ(Code_Function_Find("to_gui", &id), 1);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(Code_Function_WithArgCount(id, 0), 0);
  EXPECT_EQ(Code_Function_WithArgCount(id, 1), 2);
  EXPECT_EQ(Code_Function_WithArgCount(id, 2), 0);
  EXPECT_EQ(Code_Function_WithArgCount(1, 0), 1);
  EXPECT_EQ(Code_Function_WithArgCount(3, 5), 3);
  EXPECT_EQ(Code_Function_WithArgCount(kCallableScriptBase + 2, 1), kCallableScriptBase + 2);
}

TEST_F(FunctionTest, LookupOrderScriptsExtensionsScriptExecuteBuiltins) {
  Code_Function_Add("script_execute", F_One, -1);
  Code_Function_Add("draw_text", F_One, 3);
  Code_Function_Add("ext_fn", F_One, 3);
  int32_t id = 0;
  EXPECT_EQ(Code_Function_Find("script_execute", &id), 1);
  // The builtin of this name is entry 0, but the lookup answers with a fixed id just below the
  // extension range before it reaches the table.
  EXPECT_EQ(id, 499999);

  g_pExtensionFindFunction = FindExtension;
  EXPECT_EQ(Code_Function_Find("ext_fn", &id), 1);
  // Extension ids start at 500000, so function 3 becomes 500003, ahead of the builtin entry 2 of
  // the same name. Scripts start at 100000 in the same way.
  EXPECT_EQ(id, 500003);
  g_pScriptFind = FindScript;
  EXPECT_EQ(Code_Function_Find("draw_text", &id), 1);  // a script named like a builtin wins
  EXPECT_EQ(id, 100007);

  // In a native-compiled game script_execute is the builtin of that name.
  g_Code.native = true;
  EXPECT_EQ(Code_Function_Find("script_execute", &id), 1);
  EXPECT_EQ(id, 0);

  EXPECT_EQ(Code_Function_Find("", &id), 0);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(Code_Function_Find(nullptr, &id), 0);
}

TEST_F(FunctionTest, ArgCountByIdRange) {
  Code_Function_Add("a", F_One, 2);
  Code_Function_Add("b", F_One, -1);
  // Two negative answers have to be kept apart: -1 means that any number of arguments is accepted,
  // and -100 that the id names nothing. Script ids give -1 without the script being looked up, as
  // the null hook shows.
  EXPECT_EQ(Code_Function_ArgCount(0), 2);
  EXPECT_EQ(Code_Function_ArgCount(1), -1);
  EXPECT_EQ(Code_Function_ArgCount(2), -100);
  EXPECT_EQ(Code_Function_ArgCount(-1), -100);
  EXPECT_EQ(Code_Function_ArgCount(499999), -1);
  EXPECT_EQ(Code_Function_ArgCount(100000), -1);
  EXPECT_EQ(Code_Function_ArgCount(100042), -1);
  EXPECT_EQ(Code_Function_ArgCount(500003), -100);  // no extension area
  g_pExtensionGetArgCount = ExtensionArgs;
  EXPECT_EQ(Code_Function_ArgCount(500003), 4);
  EXPECT_EQ(Code_Function_ArgCount(500004), -100);
}

TEST_F(FunctionTest, TableGrowsBy500AndKeepsEarlierRecords) {
  // Exactly 500 entries fill the first block, so the next one forces the growth. Entry 123 is
  // checked afterwards because the records must survive it: its count is 123 % 7 = 4.
  for (int i = 0; i < 500; ++i) Code_Function_Add(("f_" + std::to_string(i)).c_str(), F_One, i % 7);
  EXPECT_EQ(g_Builtins.capacity, 500);
  Code_Function_Add("f_500", F_Two, 1);
  EXPECT_EQ(g_Builtins.capacity, 1000);
  EXPECT_EQ(g_Builtins.count, 501);
  int32_t id = 0;
  ASSERT_EQ(Code_Function_Find("f_123", &id), 1);
  EXPECT_EQ(id, 123);
  EXPECT_EQ(Code_Function_ArgCount(123), 123 % 7);
  ASSERT_NE(Code_Function_Get(500), nullptr);
  EXPECT_STREQ(Code_Function_Get(500)->name, "f_500");
  // The bound is the number of entries, not the capacity: 501 is inside the allocated 1000 but
  // past the last record.
  EXPECT_EQ(Code_Function_Get(501), nullptr);
  EXPECT_EQ(Code_Function_Get(-1), nullptr);
  // The fixture frees the table again after this, so freeing an empty table has to be harmless.
  Code_Function_Free();
  EXPECT_EQ(g_Builtins.count, 0);
  EXPECT_EQ(g_Builtins.capacity, 0);
  EXPECT_EQ(g_Builtins.pFunctions, nullptr);
}

TEST_F(FunctionTest, NamesAreCheckedAgainstTheFieldSize) {
  // With its terminator a name of 63 characters takes 64 bytes. One more is refused outright
  // instead of being cut short, since a shortened name could be mistaken for another function.
  const std::string longest(63, 'n');
  Code_Function_Add(longest.c_str(), F_One, 0);
  EXPECT_EQ(g_Builtins.count, 1);
  EXPECT_EQ(std::strlen(g_Builtins.pFunctions[0].name), 63u);
  const std::string tooLong(64, 'n');
  Code_Function_Add(tooLong.c_str(), F_One, 0);
  Code_Function_Add(nullptr, F_One, 0);
  EXPECT_EQ(g_Builtins.count, 1);
  int32_t id = 0;
  EXPECT_EQ(Code_Function_Find(tooLong.c_str(), &id), 0);
  EXPECT_EQ(Code_Function_Find(longest.c_str(), &id), 1);
}

// Only one real argument switches the overlay bit: above 0.5 on, else off.
TEST(DebugOverlayTest, OneRealAboveHalfSetsTheOverlayBit) {
  // This test has no fixture to restore the flags, so it saves them itself and puts them back at
  // the end.
  const int32_t saved = g_CommandLine.debugOverlayFlags;
  RValue result;
  RValue_SetReal(&result, 0);
  RValue args[2];
  // Bit 16 stands for the other flags and must survive each call; only bit 2 may change.
  g_CommandLine.debugOverlayFlags = 16;
  RValue_SetReal(&args[0], 0.51);
  F_ShowDebugOverlay(result, nullptr, nullptr, 1, args);
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, 16 | 2);
  RValue_SetString(&args[0], "1");
  F_ShowDebugOverlay(result, nullptr, nullptr, 1, args);
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, 16 | 2);
  RValue_Free(&args[0]);
  RValue_SetReal(&args[0], 0.0);
  // Two zeros would switch the overlay off if the argument count were ignored, so the bit staying
  // on shows that the call was rejected.
  RValue_SetReal(&args[1], 0.0);
  F_ShowDebugOverlay(result, nullptr, nullptr, 2, args);
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, 16 | 2);
  RValue_SetReal(&args[0], 0.5);
  F_ShowDebugOverlay(result, nullptr, nullptr, 1, args);
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, 16);
  EXPECT_EQ(result.val, 0.0);
  g_CommandLine.debugOverlayFlags = saved;
}

// Definitions need a callable and a kind in 1 .. 999999; the table grows to
// kind + 1000 entries; existence is the built-in range alone.
TEST_F(FunctionTest, TransitionDefinitionsAndSteps) {
  Code_Function_Add("draw_text", F_One, 3);
  EXPECT_EQ(GR_Transition_Get_Steps(), 80);
  GR_Transition_Set_Steps(-5);
  EXPECT_EQ(GR_Transition_Get_Steps(), 1);
  EXPECT_EQ(GR_Transition_Define_By_Name(30, "no_such"), 0);
  // A name that cannot be found, and the kinds 0 and 1000000 just outside the range, must fail
  // before the table is allocated.
  EXPECT_EQ(GR_Transition_Table_Size(), 0);
  EXPECT_EQ(GR_Transition_Define_By_Name(0, "draw_text"), 0);
  EXPECT_EQ(GR_Transition_Define_By_Name(1000000, "draw_text"), 0);
  EXPECT_EQ(GR_Transition_Table_Size(), 0);
  EXPECT_EQ(GR_Transition_Define_By_Name(30, "draw_text"), 1);
  // Kind 30 makes the table 30 + 1000 = 1030 entries long, and the ones not defined hold -1. That
  // differs from 0, which is the valid id of draw_text here.
  EXPECT_EQ(GR_Transition_Table_Size(), 1030);
  EXPECT_EQ(GR_Transition_Get_Callable(30), 0);
  EXPECT_EQ(GR_Transition_Get_Callable(29), -1);
  EXPECT_EQ(GR_Transition_Define_By_Name(22, "draw_text"), 1);
  EXPECT_EQ(TransFunctionExists(22), 0);
  EXPECT_EQ(TransFunctionExists(21), 1);
  GR_Transition_Free();
  EXPECT_EQ(GR_Transition_Get_Steps(), 80);
}

// docs/builtins.md is written from the registration tables in the source; the
// table the runner builds at start-up must hold the same builtins, name and
// argument count, so that no way of registering escapes the reference.
TEST_F(FunctionTest, TheBuiltinReferenceListsEveryRegisteredBuiltin) {
  RunnerRegisterFunctions();
  std::vector<std::string> registered;
  for (int32_t i = 0; i < g_Builtins.count; ++i)
    registered.push_back(std::string(g_Builtins.pFunctions[i].name) + " " +
                         std::to_string(g_Builtins.pFunctions[i].argCount));
  HighScore_Free();
  std::ifstream in(TESS_SOURCE_DIR "/docs/builtins.md");
  ASSERT_TRUE(in) << "docs/builtins.md is missing: run tools/builtin-reference";
  std::vector<std::string> listed;
  // Only lines shaped like a table row with a name in backticks and a number in the second column
  // count; headings and prose are passed over.
  const std::regex row("^\\| `([A-Za-z_0-9]+)` \\| (-?[0-9]+) \\|.*");
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, m, row)) listed.push_back(m[1].str() + " " + m[2].str());
  // set_difference needs both lists sorted the same way. It also counts repeats, so a name
  // registered for several argument counts needs a row for each.
  std::sort(registered.begin(), registered.end());
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> missing, extra;
  std::set_difference(registered.begin(), registered.end(), listed.begin(), listed.end(), std::back_inserter(missing));
  std::set_difference(listed.begin(), listed.end(), registered.begin(), registered.end(), std::back_inserter(extra));
  std::string text;
  for (const std::string& s : missing) text += " " + s;
  EXPECT_TRUE(missing.empty()) << "registered but not in docs/builtins.md:" << text
                               << " (teach tools/builtin-reference the way they are registered)";
  text.clear();
  for (const std::string& s : extra) text += " " + s;
  EXPECT_TRUE(extra.empty()) << "in docs/builtins.md but not registered:" << text;
  // Guards against both lists being nearly empty, which would otherwise agree with each other and
  // pass.
  EXPECT_GT(listed.size(), 2000u);
}

}  // namespace
