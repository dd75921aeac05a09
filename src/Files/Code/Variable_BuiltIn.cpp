// The builtin variable table: its entries, adding, finding and naming them,
// and emptying it.
#include "Files/Code/Variable_BuiltIn.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Memory/MemoryManager.h"

BuiltinVariableTable g_BuiltinVariables;

int Variable_GetUnavailable(CInstance*, int32_t, RValue*) { return 0; }
int Variable_SetUnavailable(CInstance*, int32_t, const RValue*) { return 0; }

void Variable_AddBuiltin(const char* name, TGetVarRoutine getter, TSetVarRoutine setter) {
  if (g_BuiltinVariables.count >= kBuiltinVariableMax) {
    Console_PrintMessage("INTERNAL ERROR: Adding too many variables");
    return;
  }
  BuiltinVariable* const entry = &g_BuiltinVariables.entries[g_BuiltinVariables.count];
  MemoryManager::Free(entry->name);
  entry->name = name != nullptr ? MemoryManager_StrDup(name, __FILE__, __LINE__) : nullptr;
  entry->getter = getter;
  entry->setter = setter;
  entry->canSet = setter != nullptr ? 1 : 0;
  entry->plain = 0;
  entry->field = 0;
  entry->otherField = 0;
  entry->dirtyField = 0;
  ++g_BuiltinVariables.count;
}

int32_t Variable_FindBuiltin(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < g_BuiltinVariables.count; ++i) {
    const char* const entryName = g_BuiltinVariables.entries[i].name;
    if (entryName != nullptr && std::strcmp(entryName, name) == 0) return i;
  }
  return -1;
}

const char* Variable_GetBuiltinName(int32_t index) {
  if (index < 0 || index >= g_BuiltinVariables.count) return "<unknown built-in variable>";
  return g_BuiltinVariables.entries[index].name;
}

void Variable_FreeBuiltins() {
  for (BuiltinVariable& entry : g_BuiltinVariables.entries) {
    MemoryManager::Free(entry.name);
    entry = BuiltinVariable{};
  }
  g_BuiltinVariables.count = 0;
}
