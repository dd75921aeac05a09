/*
 * Keeps a registry in memory as a linked list of name and value strings, and serves the registry
 * builtins from it. Writes go through Registry_Write, which finds or appends an entry, and reads
 * look the name up with Registry_Find. Values are held as text, so a real is formatted on writing
 * and parsed on reading. Entries stay until Registry_Clear frees them. The same table also holds
 * the command-line parameter builtins, and the environment and program-launch builtins, which give
 * fixed results.
 */
#include "Files/Function/Function_Registry.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "Files/Code/Code_Function.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_File.h"
#include "Files/Base/CommandLine.h"
#include "Memory/MemoryManager.h"

namespace {

// Each entry owns both strings, and they are freed before the entry itself.
struct RegistryEntry {
  char* name;   // memory-manager copy
  char* value;  // memory-manager copy, or null
  RegistryEntry* next;
};

// Head and tail are either both null or both set, and the tail's next is null.
struct RegistryList {
  RegistryEntry* head;
  RegistryEntry* tail;
};
RegistryList g_Registry = {};

// Room for any double in "%f" form: the largest takes 309 digits before the point, plus a sign,
// the point, six decimals and the terminator.
constexpr size_t kRegistryRealSize = 1024;

// Names match without regard to case, so "Score" and "score" are one entry. A null name matches
// nothing.
RegistryEntry* Registry_Find(const char* name) {
  if (name == nullptr) return nullptr;
  for (RegistryEntry* e = g_Registry.head; e != nullptr; e = e->next) {
    if (strcasecmp(e->name, name) == 0) return e;
  }
  return nullptr;
}

// Replaces the value of a known name or appends a new entry. The spelling from the first write is
// kept. The value passed in must not be the entry's own stored text, which is freed before the
// copy is made.
void Registry_Write(const char* name, const char* value) {
  if (name == nullptr) return;
  RegistryEntry* entry = Registry_Find(name);
  if (entry == nullptr) {
    // Zero fill leaves next null, which ends the list, and value null until the first store below.
    entry = static_cast<RegistryEntry*>(MemoryManager::Alloc(sizeof(RegistryEntry), __FILE__, __LINE__, MemoryFill::Zero));
    entry->name = MemoryManager_StrDup(name, __FILE__, __LINE__);
    if (g_Registry.tail != nullptr) {
      g_Registry.tail->next = entry;
    } else {
      g_Registry.head = entry;
    }
    g_Registry.tail = entry;
  }
  MemoryManager::Free(entry->value);
  // A null value is stored as an empty string, so a written entry still counts as existing.
  entry->value = MemoryManager_StrDup(value != nullptr ? value : "", __FILE__, __LINE__);
}

}  // namespace

void Registry_Clear() {
  RegistryEntry* entry = g_Registry.head;
  while (entry != nullptr) {
    // Read before the entry is freed, as its next field is gone afterwards.
    RegistryEntry* next = entry->next;
    MemoryManager::Free(entry->name);
    MemoryManager::Free(entry->value);
    MemoryManager::Free(entry);
    entry = next;
  }
  // Without this reset, later lookups and appends would follow pointers to freed entries.
  g_Registry = RegistryList{};
}

void F_RegistryWriteString(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  Registry_Write(Code_LooseArgText(arg, 0), Code_LooseArgText(arg, 1));
}

void F_RegistryWriteReal(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  char text[kRegistryRealSize];
  // Keeps six decimals: 0.5 is stored as "0.500000" and 0.1234567 as "0.123457", which is also
  // what registry_read_string then sees.
  std::snprintf(text, sizeof text, "%f", Code_LooseArgReal(arg, 1));
  Registry_Write(Code_LooseArgText(arg, 0), text);
}

void F_RegistryReadString(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  const RegistryEntry* entry = Registry_Find(Code_LooseArgText(arg, 0));
  Code_ReturnString(Result, entry != nullptr ? entry->value : "");
}

void F_RegistryReadReal(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  const RegistryEntry* entry = Registry_Find(Code_LooseArgText(arg, 0));
  // Text that does not start with a number reads as 0, and "12abc" reads as 12. A result of 0 can
  // also mean a missing name; registry_exists tells the two apart.
  Code_ReturnReal(Result, entry != nullptr && entry->value != nullptr ? std::atof(entry->value) : 0);
}

void F_RegistryExists(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, Registry_Find(Code_LooseArgText(arg, 0)) != nullptr ? 1 : 0);
}

// The *_ext forms and registry_set_root name other keys of a registry the
// platform does not have: nothing is read or written.
void F_RegistryWriteStringExt(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 0); }
void F_RegistryWriteRealExt(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 0); }
void F_RegistryReadStringExt(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnString(Result, ""); }
void F_RegistryReadRealExt(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 0); }
void F_RegistryExistsExt(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 0); }
void F_RegistrySetRoot(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 0); }

void F_ParameterCount(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, g_CommandLine.parameterCount);
}

void F_ParameterString(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  const int32_t n = Code_LooseArgIndexRounded(arg, 0);
  // With three parameters, indexes 0 to 2 are valid; others, negative ones included, give an empty
  // string.
  Code_ReturnString(Result, n >= 0 && n < g_CommandLine.parameterCount ? g_CommandLine.pParameters[n] : "");
}

void F_EnvironmentGetVariable(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  // The result is an empty string whatever variable is named.
  Code_ReturnString(Result, "");
  Code_GetArgString(arg, 0);
}

// No program is ever started from game code.
void F_ExecuteProgram(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, -1);
  const char* program = Code_LooseArgText(arg, 0);
  DebugConsole->Output("Cannot execute %s\n", program != nullptr ? program : "");
}

// Shares the result and console line of execute_program, which ignores both instances, so nulls
// will do here.
void F_ExecuteShell(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  F_ExecuteProgram(Result, nullptr, nullptr, argc, arg);
}

static const BuiltinRecord g_RegistryFunctions[] = {
    {"execute_program", F_ExecuteProgram, 3},
    {"execute_shell", F_ExecuteShell, 2},
    {"parameter_count", F_ParameterCount, 0},
    {"parameter_string", F_ParameterString, 1},
    {"environment_get_variable", F_EnvironmentGetVariable, 1},
    {"registry_write_string", F_RegistryWriteString, 2},
    {"registry_write_real", F_RegistryWriteReal, 2},
    {"registry_read_string", F_RegistryReadString, 1},
    {"registry_read_real", F_RegistryReadReal, 1},
    {"registry_exists", F_RegistryExists, 1},
    {"registry_write_string_ext", F_RegistryWriteStringExt, 3},
    {"registry_write_real_ext", F_RegistryWriteRealExt, 3},
    {"registry_read_string_ext", F_RegistryReadStringExt, 2},
    {"registry_read_real_ext", F_RegistryReadRealExt, 2},
    {"registry_exists_ext", F_RegistryExistsExt, 2},
    {"registry_set_root", F_RegistrySetRoot, 1},
};
void Function_Registry_Register() { Code_Function_AddTable(g_RegistryFunctions); }
