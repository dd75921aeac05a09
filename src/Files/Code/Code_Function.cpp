/*
 * Keeps the builtin records in one growable array and answers lookups between names, callable ids
 * and argument counts. An id is a record's array index, so records are appended or changed in
 * place but not removed singly. Scripts and extension functions are reached through hooks that are
 * null until another area sets them. Finding a builtin by name also marks it as named, and the
 * first mark of a flag raises a version number.
 */
#include "Files/Code/Code_Function.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Main.h"
#include "Memory/MemoryManager.h"

BuiltinTable g_Builtins;

FunctionFindByName g_pScriptFind = nullptr;
FunctionFindByName g_pExtensionFindFunction = nullptr;
FunctionArgCountById g_pExtensionGetArgCount = nullptr;

void Code_Function_Add(const char* name, TRoutine routine, int32_t argCount) {
  if (name == nullptr) {
    ErrorConsole->Output("Code_Function_Add: no name\n");
    return;
  }
  const size_t length = std::strlen(name);
  if (length >= size_t(kBuiltinNameSize)) {
    ErrorConsole->Output("Code_Function_Add: name too long for the table: %s\n", name);
    return;
  }
  // Growing may move the block, so a record pointer from BuiltinNamed or Code_Function_Get must
  // not be kept across an add; the id stays good.
  if (g_Builtins.count >= g_Builtins.capacity) {
    g_Builtins.capacity += kBuiltinTableStep;
    MemoryManager::Resize(&g_Builtins.pFunctions, uint32_t(g_Builtins.capacity) * sizeof(BuiltinFunction),
                          __FILE__, __LINE__);
  }
  BuiltinFunction& record = g_Builtins.pFunctions[g_Builtins.count++];
  std::memset(record.name, 0, sizeof record.name);
  std::memcpy(record.name, name, length + 1);
  record.routine = routine;
  record.argCount = argCount;
  record.named = 0;
}

void Code_Function_AddTable(const BuiltinRecord* table, size_t count) {
  for (size_t i = 0; i < count; ++i) Code_Function_Add(table[i].name, table[i].routine, table[i].argCount);
}

namespace {
// The builtin of that name, or null.
BuiltinFunction* BuiltinNamed(const char* name) {
  for (int32_t i = 0; i < g_Builtins.count; ++i) {
    if (std::strcmp(g_Builtins.pFunctions[i].name, name) == 0) return &g_Builtins.pFunctions[i];
  }
  return nullptr;
}
}  // namespace

void Code_Function_Replace(const char* name, TRoutine routine) {
  if (name == nullptr) return;
  if (BuiltinFunction* const builtin = BuiltinNamed(name)) builtin->routine = routine;
}

int32_t Code_Function_ArgCount(int32_t id) {
  // The ranges are tested from the top down: 500002 asks for extension function 2, 100007 stops at
  // the script line, and only a lower id is tried as a table index.
  if (id > kCallableScriptExecute) {
    return g_pExtensionGetArgCount != nullptr ? g_pExtensionGetArgCount(id - kCallableExtensionBase) : kArgCountNone;
  }
  if (id >= kCallableScriptBase) return kArgCountAny;
  if (id < 0 || id >= g_Builtins.count) return kArgCountNone;
  return g_Builtins.pFunctions[id].argCount;
}

int Code_Function_Find(const char* name, int32_t* id) {
  *id = -1;
  if (name == nullptr || name[0] == '\0') return 0;

  if (g_pScriptFind != nullptr) {
    const int index = g_pScriptFind(name);
    if (index >= 0) {
      *id = kCallableScriptBase + index;
      return 1;
    }
  }
  if (g_pExtensionFindFunction != nullptr) {
    const int index = g_pExtensionFindFunction(name);
    if (index >= 0) {
      *id = kCallableExtensionBase + index;
      return 1;
    }
  }
  if (!g_Code.native && std::strcmp(name, "script_execute") == 0) {
    *id = kCallableScriptExecute;
    return 1;
  }
  BuiltinFunction* const builtin = BuiltinNamed(name);
  if (builtin == nullptr) return 0;
  *id = int32_t(builtin - g_Builtins.pFunctions);
  // The lookup marks a name only here, so a builtin hidden behind a script or extension function
  // of the same name is not marked by it.
  Code_NoteNamed(&builtin->named);
  return 1;
}

namespace {
uint32_t s_NamesVersion = 0;
}  // namespace

void Code_NoteNamed(uint8_t* flag) {
  if (*flag != 0) return;
  *flag = 1;
  ++s_NamesVersion;
}

uint32_t Code_NamesVersion() { return s_NamesVersion; }

bool Code_Function_IsNamed(const char* name) {
  const BuiltinFunction* const builtin = BuiltinNamed(name);
  return builtin != nullptr && builtin->named != 0;
}

int32_t Code_Function_WithArgCount(int32_t id, int32_t count) {
  const BuiltinFunction* named = Code_Function_Get(id);
  if (named == nullptr || named->argCount == count || named->argCount < 0) return id;
  // The search runs upward from id, so id should be the first record of its name, which is what
  // Code_Function_Find returns.
  for (int32_t i = id + 1; i < g_Builtins.count; ++i) {
    const BuiltinFunction& f = g_Builtins.pFunctions[i];
    if (f.argCount == count && std::strcmp(f.name, named->name) == 0) return i;
  }
  return id;
}

const BuiltinFunction* Code_Function_Get(int32_t id) {
  if (id < 0 || id >= g_Builtins.count) return nullptr;
  return &g_Builtins.pFunctions[id];
}

void Code_Function_Free() {
  MemoryManager::Free(g_Builtins.pFunctions);
  // Count and capacity go back to 0 with the pointer, so lookups find no builtin and a later add
  // allocates anew.
  g_Builtins = {};
}
