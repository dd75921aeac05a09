/*
 * Reaches variables by a name that arrives as text at run time. The small F_ handlers choose a
 * scope (the global map or the calling instance) and a number of array indices, then hand over to
 * Exists, Read or Write. Those turn the name into a variable id, pack up to two indices into one
 * number and go through Scope to the variable store. A name or index that cannot be used ends the
 * call before the store is touched, leaving the result unwritten.
 */
#include "Files/Function/Function_Variable.h"

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Resolve.h"
#include "Files/Code/Variable_Main.h"

namespace {

// The variable id of the name in the first argument (registered when new);
// false for a value that is no text.
bool VariableId(int argc, const RValue* arg, int32_t* id) {
  // The argument count is tested first, since arg[0] may not be read when there is none. A real
  // number as the name is refused silently, with no error raised.
  if (argc < 1 || RValue_Kind(&arg[0]) != VALUE_STRING || arg[0].pString == nullptr) return false;
  *id = Code_Variable_Find(arg[0].pString);
  return true;
}

// The packed index of the dims indices after the name; false, after the
// error, when one rounds to 32000 or more, or when the packed form does not
// fit (nothing is then read or written).
bool ElementIndex(int argc, const RValue* arg, int dims, int32_t* index) {
  // Kept in 64 bits so that the range test after the loop sees the true value and not a wrapped
  // one.
  int64_t packed = 0;
  for (int d = 0; d < dims; d++) {
    // An index missing from the call counts as 0 and reads nothing past the arguments.
    const int32_t i = Real_QuantityRoundToInt32(1 + d < argc ? RValue_AsReal(&arg[1 + d]) : 0.0);
    if (i >= ARRAY_INDEX_ROW_SIZE) {
      Code_RuntimeError("Array index >= 32000", false);
      return false;
    }
    // Row times 32000 plus column: [2, 5] packs to 2 * 32000 + 5 = 64005, and a single index 5
    // stays 5, which is the same as [0, 5].
    packed = packed * ARRAY_INDEX_ROW_SIZE + i;
  }
  // Indices below 32000 reach at most 31999 * 32000 + 31999 = 1023999999, so only large negative
  // ones fail here. A row of -100000, for example, packs to about -3.2 billion.
  if (packed <= INT32_MIN || packed > INT32_MAX) return false;
  *index = int32_t(packed);
  return true;
}

// Where a builtin reaches: the global map, or the calling instance.
struct Scope {
  // Selects the store. When it is true, self is not looked at and may be null, as in kGlobal.
  bool global;
  CInstance* self;
  int Get(int32_t id, int32_t index, RValue* out) const {
    return global ? Variable_GetGlobal(id, index, out) : Variable_GetValue(self, id, index, out);
  }
  void Set(int32_t id, int32_t index, const RValue* value) const {
    if (global) {
      Variable_SetGlobal(id, index, value);
    } else {
      Variable_SetValue(self, id, index, value);
    }
  }
};

void Exists(RValue& result, int argc, const RValue* arg, Scope scope) {
  int32_t id = 0;
  if (!VariableId(argc, arg, &id)) return;
  RValue value{};
  // Gives the temporary a valid real value, so that RValue_Free has something defined to work on
  // if Get stores nothing.
  Code_ReturnReal(value, 0.0);
  const int found = scope.Get(id, ARRAY_INDEX_NO_INDEX, &value);
  // Get may have put a string or other owned data in the temporary. Only the found flag is needed,
  // so the value is released here.
  RValue_Free(&value);
  Code_ReturnReal(result, found ? 1.0 : 0.0);
}

// dims 0 reads the whole variable, 1 element [0, i], 2 element [i, j].
void Read(RValue& result, int argc, const RValue* arg, Scope scope, int dims) {
  int32_t id = 0, index = ARRAY_INDEX_NO_INDEX;
  if (!VariableId(argc, arg, &id)) return;
  // The name is resolved before the indices are checked, so a call that fails on its index has
  // still registered a new name.
  if (dims > 0 && !ElementIndex(argc, arg, dims, &index)) return;
  scope.Get(id, index, &result);
}

// The value follows the name and the dims indices.
void Write(int argc, const RValue* arg, Scope scope, int dims) {
  int32_t id = 0, index = ARRAY_INDEX_NO_INDEX;
  // The count is tested before the value is addressed: with two indices the arguments are name, i,
  // j and value, so the value is arg[3] and argc must be at least 4.
  if (argc < 2 + dims || !VariableId(argc, arg, &id)) return;
  if (dims > 0 && !ElementIndex(argc, arg, dims, &index)) return;
  scope.Set(id, index, &arg[1 + dims]);
}

constexpr Scope kGlobal = {true, nullptr};

void F_GlobalExists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { Exists(Result, argc, arg, kGlobal); }
void F_GlobalGet(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { Read(Result, argc, arg, kGlobal, 0); }
void F_GlobalArrayGet(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { Read(Result, argc, arg, kGlobal, 1); }
void F_GlobalArray2Get(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { Read(Result, argc, arg, kGlobal, 2); }
void F_GlobalSet(RValue&, CInstance*, CInstance*, int argc, RValue* arg) { Write(argc, arg, kGlobal, 0); }
void F_GlobalArraySet(RValue&, CInstance*, CInstance*, int argc, RValue* arg) { Write(argc, arg, kGlobal, 1); }
void F_GlobalArray2Set(RValue&, CInstance*, CInstance*, int argc, RValue* arg) { Write(argc, arg, kGlobal, 2); }

void F_LocalExists(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Exists(Result, argc, arg, {false, self});
}
void F_LocalGet(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Read(Result, argc, arg, {false, self}, 0);
}
void F_LocalArrayGet(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Read(Result, argc, arg, {false, self}, 1);
}
void F_LocalArray2Get(RValue& Result, CInstance* self, CInstance*, int argc, RValue* arg) {
  Read(Result, argc, arg, {false, self}, 2);
}
void F_LocalSet(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) { Write(argc, arg, {false, self}, 0); }
void F_LocalArraySet(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) { Write(argc, arg, {false, self}, 1); }
void F_LocalArray2Set(RValue&, CInstance* self, CInstance*, int argc, RValue* arg) { Write(argc, arg, {false, self}, 2); }

}  // namespace

// The last column is the argument count: one for the name, one more for each index, and one more
// for the value in the set forms. It has to agree with the dims its handler passes on.
static const BuiltinRecord g_VariableFunctions[] = {
    {"variable_global_exists", F_GlobalExists, 1},
    {"variable_global_get", F_GlobalGet, 1},
    {"variable_global_array_get", F_GlobalArrayGet, 2},
    {"variable_global_array2_get", F_GlobalArray2Get, 3},
    {"variable_global_set", F_GlobalSet, 2},
    {"variable_global_array_set", F_GlobalArraySet, 3},
    {"variable_global_array2_set", F_GlobalArray2Set, 4},
    {"variable_local_exists", F_LocalExists, 1},
    {"variable_local_get", F_LocalGet, 1},
    {"variable_local_array_get", F_LocalArrayGet, 2},
    {"variable_local_array2_get", F_LocalArray2Get, 3},
    {"variable_local_set", F_LocalSet, 2},
    {"variable_local_array_set", F_LocalArraySet, 3},
    {"variable_local_array2_set", F_LocalArray2Set, 4},
};
void Function_Variable_Register() { Code_Function_AddTable(g_VariableFunctions); }
