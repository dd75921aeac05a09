// Fuzz target: one input is a unit of code text, lexed, resolved, parsed,
// folded and turned into bytecode as the loader compiles a game's code text,
// then run by the virtual machine for one instance with a bound on the
// branches it takes, so that a loop without end stops with a run error.
// Run errors stop the unit (error capture is on); a fatal one that would end
// the process unwinds to here.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/VMState.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Files/Code/Variable_Main.h"
#include "Files/Variable/Variable_Register.h"
#include "Memory/MemoryManager.h"

namespace codetext_fuzz {

struct ProcessEnd {};

// Branches one input may take.
constexpr int64_t kBranchBudget = 20000;

// Whether the last input's run stopped with a run error.
bool g_RunStopped = false;

// Builtins without side effects outside their result: a sum of any number
// of arguments, a text, and a message sink.
void F_Sum(RValue& result, CInstance*, CInstance*, int argc, RValue* arg) {
  double sum = 0;
  for (int i = 0; i < argc; i++) sum += RValue_Kind(&arg[i]) == VALUE_REAL ? arg[i].val : 0.0;
  RValue_SetReal(&result, sum);
}
void F_Text(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetString(&result, "text"); }
void F_Nothing(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 0); }

// The compiler's tables (names, texts) and the machine's pools are emptied
// after each input, so no input sees what an earlier one left.
bool Setup() {
  Code_Compile_Install();
  Code_Constant_Init();
  Code_Function_Add("fuzz_sum", F_Sum, -1);
  Code_Function_Add("fuzz_text", F_Text, 0);
  Code_Function_Add("show_debug_message", F_Nothing, 1);
  Code_SetEndProcessHandler([](int) { throw ProcessEnd{}; });
  Instance_Init();
  VM_Init();
  return true;
}

inline int FuzzOne(const uint8_t* data, size_t size) {
  static const bool s_Ready = Setup();
  (void)s_Ready;
  if (size > 16384) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Variable_InitBuiltins();
  Variable_InitGlobals();
  g_ErrorState.fatalError = 0;
  g_ErrorState.codeError = 0;
  g_ErrorState.showErrors = 0;
  g_ErrorState.errorCapture = 1;
  g_VMBranchBudget = kBranchBudget;
  g_RunStopped = false;
  CInstance* self = new CInstance(100001, 0, 0.0f, 0.0f);
  g_Instances.pRunList->InsertByDepth(self);
  Instance_AddToTable(self);
  {
    CCode code;
    code.InitFromText(text.c_str(), 0);
    if (code.Compile("fuzz") != 0) {
      RValue result{};
      result.kind = VALUE_UNDEFINED;
      try {
        Code_Execute(self, self, &code, &result);
        g_RunStopped = g_ErrorState.codeError != 0;
      } catch (const ProcessEnd&) {
        g_RunStopped = true;
      }
      RValue_Free(&result);
    }
  }
  g_Instances.pRunList->Remove(self);
  Instance_RemoveFromTable(self);
  delete self;
  VM_Free();
  Code_Compile_Free();
  Code_FreeArguments();
  Variable_Free();
  Code_FreeErrors();
  g_ErrorState.errorCapture = 0;
  g_VMBranchBudget = INT64_MAX;
  return 0;
}

}  // namespace codetext_fuzz

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return codetext_fuzz::FuzzOne(data, size); }
#endif
