#include "VM_fixture.h"
#include "Values_fixture.h"

#include <cmath>
#include <cstring>

#include "Files/Code/Code_Arguments.h"
#include "Files/Function/Function_Script.h"
#include "Files/Support/DS/DS_Queue.h"
#include "Files/Support/DS/DS_ScriptCalls.h"

namespace {

using vm_test::ProcessEnd;
using vm_test::SlotLog;
using vm_test::VMFixture;
using values_fixture::Real;

class ScriptTest : public VMFixture {
 protected:
  void LoadGame(const std::vector<std::pair<std::string, std::string>>& units,
                const std::vector<PackScript>& scripts) {
    LoadScriptGame("Scripts", units, scripts);
  }

  std::string RunEntryError(int32_t index) {
    CCode* code = Code_GetByIndex(Code_AddEntry(index, 0));
    RValue result{};
    g_ErrorState.fatalError = 0;
    try {
      Code_Execute(nullptr, nullptr, code, &result);
    } catch (const ProcessEnd&) {
      return g_ErrorState.pLastError != nullptr ? g_ErrorState.pLastError : "";
    }
    ADD_FAILURE() << "no error";
    return "";
  }

  // argument_count and the 16 slots as one test_slots call logged them.
  static std::vector<double> Slots(double count, std::vector<double> values) {
    values.insert(values.begin(), count);
    values.resize(17, 0.0);
    return values;
  }
  static std::vector<double> Logged(size_t call) {
    return std::vector<double>(SlotLog().begin() + long(17 * call), SlotLog().begin() + long(17 * (call + 1)));
  }
};

// scr_inner (a, b, c): logs the slots, returns a + b + c.
const char* kInner =
    "call.i test_slots 0\n"
    "popz.v\n"
    "push.v self.argument0\n"
    "push.v self.argument1\n"
    "add.v.v\n"
    "push.v self.argument2\n"
    "add.v.v\n"
    "ret.v\n";
// scr_outer (a, b): logs, calls scr_inner (1, 2, 3), logs again, returns
// a + b + what scr_inner gave.
const char* kOuter =
    "call.i test_slots 0\n"
    "popz.v\n"
    "push.e 3\nconv.i.v\npush.e 2\nconv.i.v\npush.e 1\nconv.i.v\n"
    "call.i scr_inner 3\n"
    "call.i test_slots 0\n"
    "popz.v\n"
    "push.v self.argument0\n"
    "add.v.v\n"
    "push.v self.argument1\n"
    "add.v.v\n"
    "ret.v\n";

TEST_F(ScriptTest, ArgumentSlotsAreTheCallsAndComeBackAfterIt) {
  LoadGame({{"tql_Script_scr_inner", kInner}, {"tql_Script_scr_outer", kOuter}},
           {{"scr_inner", 0}, {"scr_outer", 1}});
  CInstance* self = AddInstance(100001, 0);
  // The caller's own slots, as a running script would hold them.
  for (int k = 0; k < 16; k++) ScriptArgumentSlots[k] = Real(100 + k);
  g_VMState.argument_count = 16;

  const RValue args[2] = {Real(10), Real(20)};
  RValue result = Real(0);
  ASSERT_EQ(Script_Run(1, self, self, 2, args, &result), 1);
  EXPECT_EQ(result.val, 36.0);
  ASSERT_EQ(SlotLog().size(), 3u * 17);
  EXPECT_EQ(Logged(0), Slots(2, {10, 20})) << "scr_outer sees its 2 arguments and zeros";
  EXPECT_EQ(Logged(1), Slots(3, {1, 2, 3})) << "scr_inner sees argument3..15 as 0";
  EXPECT_EQ(Logged(2), Slots(2, {10, 20})) << "scr_outer's slots are back after the call";
  // Script_Run puts the caller's slots and count back.
  EXPECT_EQ(g_VMState.argument_count, 16);
  for (int k = 0; k < 16; k++) EXPECT_EQ(ScriptArgumentSlots[k].val, 100 + k);
}

TEST_F(ScriptTest, CallsFromBytecodeScriptExecuteAndReturns) {
  LoadGame(
      {
          {"tql_Script_scr_inner", kInner},
          {"tql_Script_scr_end", "push.e 7\npopz.i\n"},                    // runs off its end
          {"tql_Script_scr_exit", "exit.i\npush.e 1\nconv.i.v\nret.v\n"},  // exit returns 0
          {"main",
           "push.e 9\nconv.i.v\npush.e 8\nconv.i.v\npush.e 0\nconv.i.v\n"
           "call.i script_execute 3\n"  // scr_inner (8, 9)
           "call.i scr_end 0\nadd.v.v\n"
           "call.i scr_exit 0\nadd.v.v\n"
           "push.e 1000\nconv.i.v\nadd.v.v\n"},  // the caller goes on after exit
      },
      {{"scr_inner", 0}, {"scr_end", 1}, {"scr_exit", 2}});
  RValue result = RunEntry(3, AddInstance(100001, 0));
  EXPECT_EQ(result.val, 1017.0);
  EXPECT_EQ(Logged(0), Slots(2, {8, 9})) << "script_execute passes the values after the index";
  EXPECT_EQ(g_VMState.argument_count, 0);
}

TEST_F(ScriptTest, EachCallDepthGetsAnEmptyLocalsMap) {
  // scr_local: returns local.t as it finds it, then sets it to 5.
  LoadGame({{"tql_Script_scr_local", "push.v local.t\npush.e 5\npop.v.i local.t\nret.v\n"},
            {"main", "call.i scr_local 0\ncall.i scr_local 0\nadd.v.v\npush.e 3\npop.v.i local.t\n"
                     "call.i scr_local 0\nadd.v.v\npush.v local.t\nadd.v.v\n"}},
           {{"scr_local", 0}});
  EXPECT_EQ(RunEntry(1).val, 3.0);
}

TEST_F(ScriptTest, RecursionIsStoppedAtTheCallDepthLimit) {
  LoadGame({{"tql_Script_scr_rec", "call.i scr_rec 0\nret.v\n"}, {"main", "call.i scr_rec 0\npopz.v\n"}},
           {{"scr_rec", 0}});
  const std::string text = RunEntryError(1);
  EXPECT_NE(text.find("DoCall :: Script calls nested more than 10000 deep"), std::string::npos) << text;
  EXPECT_NE(text.find("stack frame is"), std::string::npos) << text;
}

// Runs script 0 (which calls builtins of its own), then reads its first
// argument as a number.
void F_TestRunThenRead(RValue& result, CInstance* self, CInstance* other, int, RValue* arg) {
  RValue value{};
  Script_Run(0, self, other, 0, nullptr, &value);
  RValue_Free(&value);
  RValue_SetReal(&result, Code_GetArgReal(arg, 0));
}

// An argument error names the builtin under way, also after code that it ran
// called other builtins.
TEST_F(ScriptTest, ArgumentErrorsNameTheBuiltinAfterTheCodeItRan) {
  Code_Function_Add("test_run_then_read", F_TestRunThenRead, 1);
  LoadGame({{"tql_Script_scr_inner", "call.i test_slots 0\npopz.v\npush.e 1\nconv.i.v\nret.v\n"},
            {"main", "push.s \"text\"\nconv.s.v\ncall.i test_run_then_read 1\npopz.v\n"}},
           {{"scr_inner", 0}});
  const std::string text = RunEntryError(1);
  EXPECT_NE(text.find("test_run_then_read argument 1 incorrect type expecting a Number"), std::string::npos) << text;
  EXPECT_EQ(SlotLog().size(), 17u) << "the script ran first";
}

// script_execute of a value that names no script is reported, not fatal, and
// gives the real 0; the report names no other builtin.
TEST_F(ScriptTest, CallsOfMissingOrMalformedScripts) {
  LoadGame({{"tql_Script_scr_bad", "popz.v\n"},
            {"main_missing", "call.i test_slots 0\npopz.v\npush.e 50\nconv.i.v\ncall.i script_execute 1\n"},
            {"main_bad", "call.i scr_bad 0\npopz.v\n"},
            {"main_none", "call.i script_execute 0\n"},
            {"main_text", "push.e 7\nconv.i.v\npush.s \"scr_bad\"\nconv.s.v\ncall.i script_execute 2\n"}},
           {{"scr_bad", 0}});
  for (const int32_t entry : {1, 3, 4}) {
    g_ErrorState.fatalError = 0;
    MemoryManager::Free(g_ErrorState.pLastError);
    g_ErrorState.pLastError = nullptr;
    RValue result = RunEntry(entry);
    EXPECT_EQ(RValue_Kind(&result), uint32_t(VALUE_REAL)) << entry;
    EXPECT_EQ(result.val, 0.0) << entry;
    EXPECT_EQ(g_ErrorState.fatalError, 0) << entry;
    ASSERT_NE(g_ErrorState.pLastError, nullptr) << entry;
    const std::string text = g_ErrorState.pLastError;
    EXPECT_NE(text.find("\nTrying to execute non-existing script.\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("FATAL"), std::string::npos) << text;
    EXPECT_EQ(text.find("argument 1 incorrect type"), std::string::npos) << text;
  }
  const std::string text = RunEntryError(2);
  EXPECT_NE(text.find("Malformed bytecode :: unbalanced stack at offset 0 in tql_Script_scr_bad"), std::string::npos)
      << text;
}

// The script_execute builtin (what native-compiled games call; code calls
// reach the virtual machine's own script_execute): at most 15 values after the
// script, the script's result, and a refused first argument.
TEST_F(ScriptTest, ScriptExecuteBuiltinPassesAtMostFifteenValues) {
  LoadGame({{"tql_Script_scr_inner", kInner}}, {{"scr_inner", 0}});
  Function_Script_Register();
  const BuiltinFunction* execute = nullptr;
  for (int32_t i = 0; i < g_Builtins.count; ++i) {
    if (std::strcmp(g_Builtins.pFunctions[i].name, "script_execute") == 0) execute = &g_Builtins.pFunctions[i];
  }
  ASSERT_NE(execute, nullptr);
  EXPECT_EQ(execute->argCount, kArgCountAny);
  CInstance* self = AddInstance(100001, 0);

  RValue args[20];
  args[0] = Real(0.4);  // rounds to script 0
  for (int k = 1; k < 20; ++k) args[k] = Real(k);
  RValue result = Real(0);
  execute->routine(result, self, self, 20, args);
  EXPECT_EQ(result.val, 6.0) << "scr_inner (1, 2, 3, ...) gives 1 + 2 + 3";
  ASSERT_EQ(SlotLog().size(), 17u);
  EXPECT_EQ(Logged(0), Slots(15, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(g_VMState.argument_count, 0);

  RValue name{};
  RValue_SetString(&name, "scr_inner");
  result = Real(0);
  execute->routine(result, self, self, 1, &name);
  RValue_Free(&name);
  EXPECT_EQ(result.val, 0.0);
  EXPECT_EQ(SlotLog().size(), 17u) << "a string names no script";
}

TEST_F(ScriptTest, TableLookupsAndGaps) {
  LoadGame({{"tql_Script_scr_a", "push.e 1\nconv.i.v\nret.v\n"}},
           {{"scr_a", 0}, {"Scr_B", 0}, {"", -1}, {"scr_a", 0}});
  EXPECT_EQ(g_ScriptTable.count, 4);
  EXPECT_EQ(Script_Find("scr_a"), 0);
  EXPECT_EQ(Script_Find("scr_b"), -1);
  EXPECT_EQ(Script_Find("Scr_B"), 1);
  EXPECT_STREQ(Script_GetName(-1), "<undefined>");
  EXPECT_STREQ(Script_GetName(2), "<undefined>");
  EXPECT_STREQ(Script_GetName(1), "Scr_B");
  EXPECT_EQ(Script_Exists(2), 0);
  EXPECT_EQ(Script_Exists(4), 0);
  RValue result = Real(0);
  EXPECT_EQ(Script_Run(2, nullptr, nullptr, 0, nullptr, &result), 0);
  EXPECT_EQ(Script_Run(3, nullptr, nullptr, 0, nullptr, &result), 1);
  EXPECT_EQ(result.val, 1.0);
  // A script name is a callable id for the function lookup.
  int32_t id = -1;
  EXPECT_EQ(Code_Function_Find("Scr_B", &id), 1);
  EXPECT_EQ(id, 100001);
}

TEST_F(ScriptTest, StringArgumentsAreCopiesOfTheCallers) {
  // scr_set: argument0 = argument0 + "def"; returns it.
  LoadGame({{"tql_Script_scr_set",
             "push.v self.argument0\npush.s \"def\"\nconv.s.v\nadd.v.v\npop.v.v self.argument0\n"
             "push.v self.argument0\nret.v\n"}},
           {{"scr_set", 0}});
  RValue arg;
  arg.flags = 0;
  RValue_SetString(&arg, "abc");
  RValue result = Real(0);
  ASSERT_EQ(Script_Run(0, nullptr, nullptr, 1, &arg, &result), 1);
  EXPECT_STREQ(result.pString, "abcdef");
  EXPECT_STREQ(arg.pString, "abc");
  RValue_Free(&result);
  RValue_Free(&arg);
}

TEST_F(ScriptTest, DamagedScriptChunksFailTheLoad) {
  // Count words beyond the chunk, and a record offset beyond the file.
  for (const std::vector<uint32_t>& body : {std::vector<uint32_t>{5, 0}, std::vector<uint32_t>{1, 0x7FFFFFF0u}}) {
    PackImage image;
    image.Raw("FORM", 4);
    image.U32(0);
    const uint32_t chunk = image.BeginChunk("SCPT");
    for (uint32_t w : body) image.U32(w);
    image.EndChunk(chunk);
    image.PatchU32(4, image.Pos() - 8);
    vm_test::UseImage(image.bytes);
    ASSERT_EQ(Header_Scan(g_GameFile.pImage, g_GameFile.imageSize), 1);
    EXPECT_EQ(LoadGameData(), 0) << body[1];
    EXPECT_EQ(Script_Exists(0), 0);
    GameFile_Free();
  }
}

// The host's script calls: a run whose index is NaN or past the 32-bit range
// names no script, so it runs nothing, and the run is taken whole (its count
// and arguments too), so the next run still reads as one.
TEST_F(ScriptTest, QueuedCallsOfIndicesThatNameNoScriptRunNothing) {
  LoadGame({{"tql_Script_scr_inner", kInner}}, {{"scr_inner", 0}});
  MemoryManager::Free(g_ErrorState.pLastError);
  g_ErrorState.pLastError = nullptr;
  const int32_t queue = DS_Queue_Create();
  DS_Queue_Enqueue(queue, 3, std::nan(""), nullptr, 1.0, nullptr, 7.0, nullptr);
  DS_Queue_Enqueue(queue, 2, 1e10, nullptr, 0.0, nullptr);
  DS_Queue_Enqueue(queue, 1, -1e10, nullptr);  // a negative index alone is dropped
  DS_Queue_Enqueue(queue, 2, 0.0, nullptr, 0.0, nullptr);
  DS_Queue_Enqueue(queue, 2, 1.0, nullptr, 0.0, nullptr);  // no script 1
  DS_Queue_Enqueue(queue, 4, 0.0, nullptr, 2.0, nullptr, 4.0, nullptr, 5.0, nullptr);
  ScriptCalls_SetQueue(queue);
  RunQueuedScriptCalls();
  ScriptCalls_SetQueue(-1);
  EXPECT_EQ(DS_Queue_Size(queue), 0);
  ASSERT_EQ(SlotLog().size(), 2u * 17) << "scr_inner ran for the two runs of index 0";
  EXPECT_EQ(Logged(0), Slots(0, {}));
  EXPECT_EQ(Logged(1), Slots(2, {4, 5}));
  DS_FreeAll();
}

}  // namespace
