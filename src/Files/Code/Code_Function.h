// The builtin function registry: one table of BuiltinFunction records that
// every builtin family fills at start-up. A record's index is its callable id
// and never changes while the game runs. Scripts and extension functions share
// the id space: a builtin is its index (below 100000), a script 100000 + its
// index, an extension function 500000 + its index, and 499999 stands for
// script_execute.
#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;
class CInstance;

// The routine of every builtin: it stores its default result first, then checks
// the argument count and kinds.
using TRoutine = void (*)(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);

constexpr int kBuiltinNameSize = 64;  // the name field, terminator included
constexpr int kBuiltinTableStep = 500;

constexpr int32_t kCallableScriptBase = 100000;
constexpr int32_t kCallableScriptExecute = 499999;
constexpr int32_t kCallableExtensionBase = 500000;
constexpr int32_t kArgCountAny = -1;
constexpr int32_t kArgCountNone = -100;  // the id names nothing

struct BuiltinFunction {
  char name[kBuiltinNameSize];  // NUL-terminated, at most 63 characters
  TRoutine routine;
  int32_t argCount;             // -1: any number
  uint8_t named;                // 1 once code names it (Code_Function_Find)
};

// The table: a memory-manager block of records, its count and capacity.
struct BuiltinTable {
  BuiltinFunction* pFunctions = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
extern BuiltinTable g_Builtins;

// Appends a record; the table grows by 500 records when full. A null name, or
// one that does not fit the 64-byte name field, is refused with a message on
// ErrorConsole and no record is made. Builtin families register through
// Code_Function_AddTable only; this stays for tests that add a single routine.
void Code_Function_Add(const char* name, TRoutine routine, int32_t argCount);

// One row of a builtin family's registration table.
struct BuiltinRecord {
  const char* name;
  TRoutine routine;
  int32_t argCount;
};
// Adds the rows in table order through Code_Function_Add (the order fixes the ids).
void Code_Function_AddTable(const BuiltinRecord* table, size_t count);
template <size_t N>
void Code_Function_AddTable(const BuiltinRecord (&table)[N]) {
  Code_Function_AddTable(table, N);
}
// The first record whose name equals the name byte for byte gets the routine;
// nothing happens when none matches.
void Code_Function_Replace(const char* name, TRoutine routine);
// Argument count of a callable id: an extension function's declared count
// (above 499999), -1 for scripts and script_execute, -100 for a negative id or
// one beyond the table, else the record's count.
int32_t Code_Function_ArgCount(int32_t id);
// Name to callable id: scripts first, then extension functions, then
// "script_execute" (unless the game is native-compiled), then builtins by
// lowest index. 1 when found, else 0 with id -1.
int Code_Function_Find(const char* name, int32_t* id);
// A builtin registered more than once under one name (for different argument
// counts): the first record of id's name that takes count arguments, else id.
// Scripts and extension functions come back unchanged.
int32_t Code_Function_WithArgCount(int32_t id, int32_t count);
// Whether code names the builtin: a call of it in the game's bytecode or in
// code text compiled since start-up (a name looked up through
// Code_Function_Find).
bool Code_Function_IsNamed(const char* name);
// Marks a builtin function's or variable's flag as named; the first time
// raises Code_NamesVersion, so that a check of names made once can tell when
// to look again.
void Code_NoteNamed(uint8_t* flag);
uint32_t Code_NamesVersion();
// The record of builtin id, or null when the id is not a builtin of the table.
const BuiltinFunction* Code_Function_Get(int32_t id);
// Frees the table (teardown).
void Code_Function_Free();

// Lookups of the areas that share the id space, installed by those areas when
// they start (scripts: Script_Find; extensions: Extension_FindFunction and
// Extension_GetArgCount). An empty entry finds nothing.
using FunctionFindByName = int (*)(const char* name);   // index >= 0, or -1
using FunctionArgCountById = int (*)(int id);           // count, or -100
extern FunctionFindByName g_pScriptFind;
extern FunctionFindByName g_pExtensionFindFunction;
extern FunctionArgCountById g_pExtensionGetArgCount;
