// The script resource builtins. Script indices are rounded (halves to even),
// except in script_exists, which reads its argument as an integer by
// truncation.
#include "Files/Function/Function_Script.h"

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Script_Main.h"

namespace {

// The most values script_execute passes after the script.
constexpr int kScriptExecuteArguments = 15;

void F_ScriptExists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, argc >= 1 && Script_Exists(Code_GetArgQuantity(arg, 0)) ? 1 : 0);
}

void F_ScriptGetName(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnString(Result, Script_GetName(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}

void F_ScriptGetText(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const CScript* const script = Script_Get(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  Code_ReturnString(Result, script != nullptr ? script->GetText() : "");
}

// Runs the script named by argument 0 with the values after it (at most 15)
// and the caller's self and other; its result becomes the builtin's.
void F_ScriptExecute(RValue& Result, CInstance* self, CInstance* other, int argc, RValue* arg) {
  const int32_t index = Script_ExecuteTarget(argc, arg);
  if (index < 0) {
    Code_RuntimeError(kScriptExecuteMissing, false);
    return;
  }
  int passed = argc - 1;
  if (passed > kScriptExecuteArguments) passed = kScriptExecuteArguments;
  RValue value{};
  Code_ReturnReal(value, 0.0);
  if (Script_Run(index, self, other, passed, arg + 1, &value) == 0) {
    Code_RuntimeError(g_ErrorState.pLastCodeError, false);
    g_ErrorState.codeError = 0;
  }
  RValue_Free(&Result);
  RValue_Copy(&Result, &value);
  RValue_Free(&value);
}

constexpr BuiltinRecord kScript[] = {
    {"script_name", F_ScriptGetName, 1},
    {"script_exists", F_ScriptExists, 1},
    {"script_get_name", F_ScriptGetName, 1},
    {"script_get_text", F_ScriptGetText, 1},
    {"script_execute", F_ScriptExecute, kArgCountAny},
};

}  // namespace

void Function_Script_Register() { Code_Function_AddTable(kScript); }
