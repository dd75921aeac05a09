// The builtin variable table: its entries, adding, finding and naming them,
// and emptying it.
#include "Files/Code/Variable_BuiltIn.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Memory/MemoryManager.h"

BuiltinVariableTable Builtin_Variable_Table;

int Variable_GetUnavailable(CInstance*, int32_t, RValue*) { return 0; }
int Variable_SetUnavailable(CInstance*, int32_t, const RValue*) { return 0; }

void Variable_AddBuiltin(const char* name, TGetVarRoutine getter, TSetVarRoutine setter) {
  if (Builtin_Variable_Table.count >= kBuiltinVariableMax) {
    Console_PrintMessage("INTERNAL ERROR: Adding too many variables");
    return;
  }
  BuiltinVariable* const entry = &Builtin_Variable_Table.entries[Builtin_Variable_Table.count];
  MemoryManager::Free(entry->name);
  // The entry keeps its own copy of the name, so the caller's string need not outlive the call;
  // Variable_FreeBuiltins releases it.
  entry->name = name != nullptr ? MemoryManager_StrDup(name, __FILE__, __LINE__) : nullptr;
  entry->getter = getter;
  entry->setter = setter;
  entry->canSet = setter != nullptr ? 1 : 0;
  // A new entry starts as an ordinary builtin reached through its routines. Whoever registers a
  // plain or position variable must set these members after this call, on the entry at count - 1.
  entry->plain = 0;
  entry->field = 0;
  entry->otherField = 0;
  entry->dirtyField = 0;
  entry->named = 0;
  ++Builtin_Variable_Table.count;
}

bool Variable_BuiltinIsNamed(const char* name) {
  const int32_t index = Variable_FindBuiltin(name);
  return index >= 0 && Builtin_Variable_Table.entries[index].named != 0;
}

int32_t Variable_FindBuiltin(const char* name) {
  if (name == nullptr) return -1;
  // The scan runs in registration order, so when two entries share a name the later one is
  // reachable only by its index.
  for (int32_t i = 0; i < Builtin_Variable_Table.count; ++i) {
    const char* const entryName = Builtin_Variable_Table.entries[i].name;
    if (entryName != nullptr && std::strcmp(entryName, name) == 0) return i;
  }
  return -1;
}

const char* Variable_GetBuiltinName(int32_t index) {
  if (index < 0 || index >= Builtin_Variable_Table.count) return "<unknown built-in variable>";
  // An entry added with a null name gives null here, not the placeholder text.
  return Builtin_Variable_Table.entries[index].name;
}

void Variable_FreeBuiltins() {
  // The loop covers the whole array, not just the first count entries, so each slot is back to
  // null and zero before registration starts again.
  for (BuiltinVariable& entry : Builtin_Variable_Table.entries) {
    MemoryManager::Free(entry.name);
    entry = BuiltinVariable{};
  }
  Builtin_Variable_Table.count = 0;
}
