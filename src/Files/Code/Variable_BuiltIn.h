// The builtin variable table: every builtin variable (x, room_speed,
// view_xview...) is an entry with a name, a getter and, when it may be
// assigned, a setter. A builtin variable's id is its index in the table (below
// 10000); the registration order fixes the ids. The variable accessors send ids
// below 10000 here.
#pragma once

#include <cstdint>

#include "Files/Code/Code_RValue.h"

class CInstance;

// Fills out with the variable's current value and returns 1; returns 0 and
// leaves out alone when it cannot produce a value. index is the packed array
// index or ARRAY_INDEX_NO_INDEX.
using TGetVarRoutine = int (*)(CInstance* inst, int32_t index, RValue* out);
// Applies the value and returns 1, or returns 0 when it refuses.
using TSetVarRoutine = int (*)(CInstance* inst, int32_t index, const RValue* value);

struct BuiltinVariable {
  char* name;  // memory-manager block owned by the entry, or null
  TGetVarRoutine getter;
  TSetVarRoutine setter;  // null: read-only
  uint8_t canSet;         // 1 exactly when a setter was given
  // 1 when the getter and the setter only read and store fields of the
  // instance: they run no game code, report nothing for a real value and
  // cannot stop the run, so the VM calls them without the bookkeeping it
  // keeps around a call that could.
  uint8_t plain;
  // x and y: a coordinate of the instance's position, which the VM reads and
  // writes in place as the getter and the setter do (SetPosition): the byte
  // offsets in the instance of the coordinate, of the other coordinate, and
  // of the flag that marks the bounding box dirty. field is 0 for every other
  // builtin.
  uint16_t field;
  uint16_t otherField;
  uint16_t dirtyField;
  uint8_t named;  // 1 once code names it (Code_Variable_Find)
};

constexpr int32_t kBuiltinVariableMax = 500;
struct BuiltinVariableTable {
  BuiltinVariable entries[kBuiltinVariableMax];
  int32_t count;
};
extern BuiltinVariableTable Builtin_Variable_Table;

// Appends an entry at index = count. A full table prints "INTERNAL ERROR:
// Adding too many variables" and adds nothing.
void Variable_AddBuiltin(const char* name, TGetVarRoutine getter, TSetVarRoutine setter);
// Index of the first entry with this name (case-sensitive), or -1.
int32_t Variable_FindBuiltin(const char* name);
// Whether code names the variable: the game's bytecode or code text compiled
// since start-up reads or writes it.
bool Variable_BuiltinIsNamed(const char* name);
// The entry's name; "<unknown built-in variable>" for an index out of range.
const char* Variable_GetBuiltinName(int32_t index);
// Frees every name, zeroes the entries, count 0 (part of Variable_Free).
void Variable_FreeBuiltins();

// The element number of a builtin array variable with count elements: the
// packed index when it lies in 0 .. count - 1, else element 0 (the no-index
// value included).
inline int32_t Variable_BuiltinElement(int32_t index, int32_t count) {
  return (index >= 0 && index < count) ? index : 0;
}

// Fills out with a real and returns 1: the end of every numeric getter.
inline int Variable_GiveReal(RValue* out, double v) {
  RValue_SetReal(out, v);
  return 1;
}

// The stand-ins that the variable families replace in the registration lists
// with their own routines: the getter produces nothing (0), the setter refuses.
int Variable_GetUnavailable(CInstance* inst, int32_t index, RValue* out);
int Variable_SetUnavailable(CInstance* inst, int32_t index, const RValue* value);
