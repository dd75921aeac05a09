// Shared by the virtual machine and script tests: units written in bytecode
// assembly, a game file image holding their strings, test builtins, instances
// in a room list, and errors caught where the process would end.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ConsoleCapture_fixture.h"
#include "Files/Base/Console.h"
#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/VMState.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Startup/Runner_Load.h"
#include "Files/Code/Script_Main.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Files/Code/Variable_Main.h"
#include "Files/Variable/Variable_Register.h"
#include "Pack_Code.h"
#include "Pack_Game.h"
#include "Pack_SCPT.h"
#include "Memory/MemoryManager.h"

namespace vm_test {

// Where the process would end: the error report has been shown.
struct ProcessEnd {
  int code;
};

using console_capture::ConsoleText;

// User variable names get ids from 100000 in order of first use; builtin
// variables keep their table ids.
inline std::vector<std::string>& UserNames() {
  static std::vector<std::string> names;
  return names;
}
inline int32_t VariableId(const char* name) {
  const int32_t builtin = Variable_FindBuiltin(name);
  if (builtin >= 0) return builtin;
  std::vector<std::string>& names = UserNames();
  for (size_t i = 0; i < names.size(); i++)
    if (names[i] == name) return 100000 + int32_t(i);
  names.emplace_back(name);
  return 100000 + int32_t(names.size() - 1);
}
inline const char* VariableName(int32_t id) {
  if (id < 10000) return Variable_GetBuiltinName(id);
  const size_t i = size_t(id - 100000);
  return id >= 100000 && i < UserNames().size() ? UserNames()[i].c_str() : "<unknown variable>";
}

// What the test builtins saw.
inline std::vector<int32_t>& Visits() {
  static std::vector<int32_t> visits;
  return visits;
}

inline void F_TestSum(RValue& result, CInstance*, CInstance*, int argc, RValue* arg) {
  double sum = 0;
  for (int i = 0; i < argc; i++) sum += arg[i].val;
  RValue_SetReal(&result, sum);
}
inline void F_TestInt32(RValue& result, CInstance*, CInstance*, int, RValue* arg) {
  result.v64 = 0;
  result.v32 = int32_t(arg[0].val);
  result.kind = VALUE_INT32;
}
inline void F_TestUndefined(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetUndefined(&result); }
// Records the id of self (-1 without one) and of other.
inline void F_TestVisit(RValue&, CInstance* self, CInstance* other, int, RValue*) {
  Visits().push_back(self != nullptr ? self->m_id : -1);
  Visits().push_back(other != nullptr ? other->m_id : -1);
}
// Marks the instance with the id given destroyed.
inline void F_TestDestroy(RValue&, CInstance*, CInstance*, int, RValue* arg) {
  CInstance* inst = Instance_FindById(int32_t(arg[0].val));
  if (inst != nullptr) inst->m_marked = true;
}
// Records argument_count and the kinds and reals of the 16 argument slots.
inline std::vector<double>& SlotLog() {
  static std::vector<double> log;
  return log;
}
inline void F_TestSlots(RValue&, CInstance*, CInstance*, int, RValue*) {
  SlotLog().push_back(g_VMState.argument_count);
  for (int32_t k = 0; k < kScriptArgumentSlots; ++k) {
    const RValue& slot = *VM_ArgumentSlot(k);
    SlotLog().push_back(RValue_Kind(&slot) == VALUE_REAL ? slot.val : -999.0);
  }
}

inline void RegisterTestBuiltins() {
  Function_Misc_Register();
  static const BuiltinRecord kRows[] = {
      {"test_sum", F_TestSum, -1},
      {"test_int32", F_TestInt32, 1},
      {"test_undefined", F_TestUndefined, 0},
      {"test_visit", F_TestVisit, 0},
      {"test_destroy", F_TestDestroy, 1},
      {"test_slots", F_TestSlots, 0},
  };
  Code_Function_AddTable(kRows);
}

// The strings every test game carries, in STRG order.
inline const std::vector<std::string>& TestStrings() {
  static const std::vector<std::string> strings = {"abc", "def", "ab", "true", "True", "12.5", ""};
  return strings;
}

// Copies bytes into a memory-manager block and makes it the game file image.
inline void UseImage(const std::vector<uint8_t>& bytes) {
  auto* image = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()), __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(image, bytes.data(), bytes.size());
  GameFile_SetImage(image, uint32_t(bytes.size()));
}

// Console output gathered in ConsoleText and the end of the process thrown
// as ProcessEnd, from a clear error state; ReleaseConsoleAndEnd undoes it.
inline void CatchConsoleAndEnd() {
  console_capture::CaptureConsole();
  Code_SetEndProcessHandler([](int code) { throw ProcessEnd{code}; });
  g_ErrorState.fatalError = 0;
  g_ErrorState.errorCapture = 0;
  g_ErrorState.codeError = 0;
  g_ErrorState.showErrors = 0;
}
inline void ReleaseConsoleAndEnd() {
  console_capture::ReleaseConsole();
  Code_SetEndProcessHandler(nullptr);
}

// Assembles a unit and writes the ids its references name, as the loader
// would: variables (as variableId numbers them), builtins and scripts, and
// the indices of the test strings.
inline PackCodeUnit AssembleUnit(const char* name, const std::string& text, int32_t (*variableId)(const char*)) {
  PackCodeUnit unit;
  std::string error;
  EXPECT_TRUE(PackAsm_Assemble(name, text, unit, error)) << error;
  for (const PackRef& ref : unit.variables) {
    const uint32_t at = ref.offset + 4;
    uint32_t word;
    std::memcpy(&word, &unit.code[at], 4);
    word = (word & kVarRefFlagMask) | uint32_t(variableId(ref.name.c_str()));
    std::memcpy(&unit.code[at], &word, 4);
  }
  for (const PackRef& ref : unit.functions) {
    int32_t id = -1;
    EXPECT_EQ(Code_Function_Find(ref.name.c_str(), &id), 1) << ref.name;
    std::memcpy(&unit.code[ref.offset + 4], &id, 4);
  }
  for (const PackRef& ref : unit.strings) {
    const std::vector<std::string>& strings = TestStrings();
    uint32_t index = 0;
    while (index < strings.size() && strings[index] != ref.name) index++;
    EXPECT_LT(index, strings.size()) << ref.name;
    std::memcpy(&unit.code[ref.offset + 4], &index, 4);
  }
  return unit;
}

class VMFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    CatchConsoleAndEnd();
    Visits().clear();
    SlotLog().clear();
    g_MathEpsilon = 0.00001;
    g_VMState.argument_count = 0;
    Code_FreeArguments();

    Code_Function_Free();
    RegisterTestBuiltins();
    Variable_InitBuiltins();
    Variable_InitGlobals();
    g_pVariableGetName = VariableName;
    g_pRunnerVariableFind = VariableId;
    Instance_Init();
    VM_Init();
    VM_ForgetVerified();
  }

  void TearDown() override {
    for (CInstance* inst : m_Instances) {
      g_Instances.pRunList->Remove(inst);
      Instance_RemoveFromTable(inst);
      delete inst;
    }
    m_Instances.clear();
    Script_FreeAll();
    Code_FreeTable();
    GameFile_Free();
    Code_FreeArguments();
    Variable_Free();
    Code_Function_Free();
    VM_Free();
    Code_FreeErrors();
    g_pVariableGetName = nullptr;
    g_pRunnerVariableFind = nullptr;
    ReleaseConsoleAndEnd();
  }

  // A game file holding only the test strings, so that push.s finds them.
  void LoadStrings() {
    PackGame game;
    game.header.name = "VM";
    game.strings = TestStrings();
    UseImage(Pack_WriteGame(game));
    ASSERT_EQ(Header_Scan(g_GameFile.pImage, g_GameFile.imageSize), 1);
  }

  // Packs code units (name, assembly) and scripts into a game file called
  // gameName and loads it as the runner does: the header pass, the chunk
  // loaders, then the scripts' code.
  void LoadScriptGame(const char* gameName, const std::vector<std::pair<std::string, std::string>>& units,
                      const std::vector<PackScript>& scripts) {
    PackGame game;
    game.header.name = gameName;
    game.strings = TestStrings();
    for (const auto& [name, code] : units) {
      PackCodeUnit unit;
      std::string error;
      ASSERT_TRUE(PackAsm_Assemble(name, code, unit, error)) << error;
      game.code.push_back(unit);
    }
    game.scripts = scripts;
    PackImage image;
    for (const std::string& text : game.strings) image.Intern(text);
    image.Raw("FORM", 4);
    image.U32(0);
    PackChunk_GEN8(image, game);
    PackChunk_SCPT(image, game);
    PackChunk_CODE(image, game);
    PackChunk_VARI(image, game);
    PackChunk_FUNC(image, game);
    PackChunk_STRG(image, game);
    image.PatchU32(4, image.Pos() - 8);
    UseImage(image.bytes);
    ASSERT_EQ(Header_Scan(g_GameFile.pImage, g_GameFile.imageSize), 1);
    ASSERT_EQ(LoadGameData(), 1);
    ASSERT_EQ(Script_Prepare(), 1);
  }

  // Runs code entry index of the loaded game as an event would, with self as
  // self and other.
  RValue RunEntry(int32_t index, CInstance* self = nullptr) {
    CCode* code = Code_GetByIndex(Code_AddEntry(index, 0));
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    EXPECT_EQ(Code_Execute(self, self, code, &result), 1);
    return result;
  }

  // Assembles a unit with the ids of its references written (see AssembleUnit).
  std::vector<uint8_t> Assemble(const std::string& text) { return AssembleUnit("test", text, VariableId).code; }

  // Runs a unit; the result is the value it leaves (undefined when none).
  RValue Run(const std::string& text, CInstance* self = nullptr, CInstance* other = nullptr) {
    std::vector<uint8_t> code = Assemble(text);
    VMBuffer buffer(code.data(), int32_t(code.size()), false);
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    VM_ForgetVerified();
    try {
      VM_Execute("test", self, other, &buffer, &result, nullptr, nullptr);
    } catch (const ProcessEnd&) {
      if (!m_ExpectError)
        ADD_FAILURE() << "unexpected error:\n" << (g_ErrorState.pLastError != nullptr ? g_ErrorState.pLastError : "");
      throw;
    }
    return result;
  }

  double RunReal(const std::string& text, CInstance* self = nullptr) {
    RValue v = Run(text, self);
    EXPECT_EQ(RValue_Kind(&v), VALUE_REAL);
    return v.val;
  }

  std::string RunText(const std::string& text) {
    RValue v = Run(text);
    EXPECT_EQ(RValue_Kind(&v), VALUE_STRING);
    std::string s = v.pString != nullptr ? v.pString : "";
    RValue_Free(&v);
    return s;
  }

  // Runs a unit that must fail: the error's text as error_last holds it, and
  // the exit code the process would end with.
  std::string RunError(const std::string& text, CInstance* self = nullptr, int* exitCode = nullptr) {
    g_ErrorState.fatalError = 0;
    m_ExpectError = true;
    try {
      RValue v = Run(text, self);
      RValue_Free(&v);
    } catch (const ProcessEnd& end) {
      m_ExpectError = false;
      if (exitCode != nullptr) *exitCode = end.code;
      return g_ErrorState.pLastError != nullptr ? g_ErrorState.pLastError : "";
    }
    m_ExpectError = false;
    ADD_FAILURE() << "no error from:\n" << text;
    return "";
  }

  // An instance of object at depth, linked into the room list and the id table.
  CInstance* AddInstance(int32_t id, int32_t object, float depth = 0.0f) {
    CInstance* inst = new CInstance(id, object, 0.0f, 0.0f);
    inst->m_depth = depth;
    g_Instances.pRunList->InsertByDepth(inst);
    Instance_AddToTable(inst);
    m_Instances.push_back(inst);
    return inst;
  }

  std::vector<CInstance*> m_Instances;
  bool m_ExpectError = false;
};

}  // namespace vm_test
