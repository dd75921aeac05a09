/*
 * Answers what kind a value is, measures arrays and reads or writes their elements, and builds
 * arrays of reals as results for other builtins. The element builtins share one path: Strict
 * admits the call, Packed joins row and column into one index where both are given or a write is
 * made, and ReadElement or WriteElement does the work on the array object of argument 0. Calls
 * that fail the early tests return without touching Result, so the caller's initial value stands.
 */
#include "Files/Function/Function_Array.h"

#include <cstdarg>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Memory/MemoryManager.h"

namespace {

// --- Kind tests: the whole kind word, flag bits included, must equal the kind. ---

void ReturnKindTest(RValue& result, int argc, const RValue* arg, uint32_t kind) {
  // Without an argument the count test fails first, so arg[0] is not read and the answer is 0.
  Code_ReturnReal(result, argc >= 1 && arg[0].kind == kind ? 1.0 : 0.0);
}
void F_IsReal(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { ReturnKindTest(Result, argc, arg, VALUE_REAL); }
void F_IsString(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnKindTest(Result, argc, arg, VALUE_STRING);
}
void F_IsArray(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { ReturnKindTest(Result, argc, arg, VALUE_ARRAY); }
void F_IsUndefined(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnKindTest(Result, argc, arg, VALUE_UNDEFINED);
}
void F_IsInt32(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { ReturnKindTest(Result, argc, arg, VALUE_INT32); }
void F_IsInt64(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { ReturnKindTest(Result, argc, arg, VALUE_INT64); }
void F_IsPtr(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { ReturnKindTest(Result, argc, arg, VALUE_PTR); }
void F_IsVec(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { ReturnKindTest(Result, argc, arg, VALUE_VEC); }
void F_IsMatrix(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ReturnKindTest(Result, argc, arg, VALUE_MATRIX);
}

// --- Arrays ------------------------------------------------------------------------------

// The array object of an array value, or null.
RValueArray* ArrayOf(const RValue* v) { return RValue_Kind(v) == VALUE_ARRAY ? v->pArray : nullptr; }

// The strict test: the count, and an array value with an array object first.
bool Strict(int argc, const RValue* arg, int count) { return argc == count && ArrayOf(&arg[0]) != nullptr; }

// The packed index of row i, column j, made in 64 bits; false when it does not
// fit a packed index (nothing is then read or stored).
bool Packed(int64_t i, int64_t j, int32_t* index) {
  // Row 2, column 5 gives 64005. The column is not held below the row size, so row 0, column 32005
  // names the same element as row 1, column 5. The last index that fits is row 67108, column
  // 27647, which is 2147483647.
  const int64_t p = i * ARRAY_INDEX_ROW_SIZE + j;
  if (p < INT32_MIN + 1 || p > INT32_MAX) return false;
  *index = int32_t(p);
  return true;
}

// The element at a packed index, copied into result; 0 when outside the array.
void ReadElement(RValue& result, const RValueArray* array, int32_t index) {
  // Set first, so that each way out below leaves a defined result.
  Code_ReturnReal(result, 0.0);
  const int32_t row = index / ARRAY_INDEX_ROW_SIZE, column = index % ARRAY_INDEX_ROW_SIZE;
  // Division truncates toward zero, so both signs need a test: -5 gives row 0 and column -5, while
  // -32000 gives row -1 and column 0. The row is checked against rowCount before pRows is indexed
  // with it.
  if (row < 0 || column < 0 || row >= array->rowCount || column >= array->pRows[row].length) return;
  RValue_Copy(&result, &array->pRows[row].pItems[column]);
}

// Chooses what a write returns, like ++x against x++: when an element of 5 is set to 6, New
// returns 6 and Old returns 5. Nothing leaves the result as it was passed in.
enum class Yield { Nothing, New, Old };

// Stores arg[valueArg] at the packed index in the array the first argument
// refers to; the result is 0, a copy of the new value, or the old element.
void WriteElement(RValue& result, RValue* arg, int64_t i, int64_t j, int valueArg, Yield yield) {
  int32_t index = 0;
  if (!Packed(i, j, &index)) return;
  // The old element has to be read before the store below replaces it.
  if (yield == Yield::Old) ReadElement(result, arg[0].pArray, index);
  // Stored through a stand-in that holds the same array object: the argument
  // itself keeps its reference, and the element goes into the shared array.
  RValue holder = arg[0];
  RValueArray_SetElement(&holder, &arg[valueArg], index);
  if (yield == Yield::New) {
    // The result may still hold a value from the caller, which is released before the copy
    // overwrites it.
    RValue_Free(&result);
    RValue_Copy(&result, &arg[valueArg]);
  }
}

void F_ArrayLength1D(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const RValueArray* array = argc >= 1 ? ArrayOf(&arg[0]) : nullptr;
  // Only row 0 counts here; an array without rows, or a value that is no array, leaves Result
  // alone.
  if (array != nullptr && array->rowCount > 0) Code_ReturnReal(Result, array->pRows[0].length);
}

void F_ArrayLength2D(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc != 2 || RValue_Kind(&arg[1]) != VALUE_REAL) return;
  const RValueArray* array = ArrayOf(&arg[0]);
  if (array == nullptr) return;
  const double n = arg[1].val;
  // The range is tested on the double itself, so NaN and numbers far outside the int32 range fail
  // before the conversion.
  if (n >= 0.0 && n < array->rowCount) Code_ReturnReal(Result, array->pRows[Real_QuantityToInt32(n)].length);
}

void F_ArrayHeight2D(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc != 1) return;
  const RValueArray* array = ArrayOf(&arg[0]);
  if (array != nullptr) Code_ReturnReal(Result, array->rowCount);
}

void F_ArrayGet(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The argument is already a packed index, not merely a column: 32001 reads row 1, column 1.
  if (Strict(argc, arg, 2)) ReadElement(Result, arg[0].pArray, Code_GetArgQuantity(arg, 1));
}
void F_ArraySet(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Row 0 leaves the packed index equal to the argument, so the one-index writes address the same
  // elements as F_ArrayGet.
  if (Strict(argc, arg, 3)) WriteElement(Result, arg, 0, Code_GetArgQuantity(arg, 1), 2, Yield::Nothing);
}
void F_ArraySetPre(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (Strict(argc, arg, 3)) WriteElement(Result, arg, 0, Code_GetArgQuantity(arg, 1), 2, Yield::New);
}
void F_ArraySetPost(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (Strict(argc, arg, 3)) WriteElement(Result, arg, 0, Code_GetArgQuantity(arg, 1), 2, Yield::Old);
}
void F_ArrayGet2D(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  int32_t index = 0;
  // A row and column that do not pack leave Result untouched, whereas a packed index outside the
  // array reads as 0.
  if (Strict(argc, arg, 3) && Packed(Code_GetArgQuantity(arg, 1), Code_GetArgQuantity(arg, 2), &index))
    ReadElement(Result, arg[0].pArray, index);
}
void F_ArraySet2D(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (Strict(argc, arg, 4)) WriteElement(Result, arg, Code_GetArgQuantity(arg, 1), Code_GetArgQuantity(arg, 2), 3, Yield::Nothing);
}
void F_ArraySet2DPre(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (Strict(argc, arg, 4)) WriteElement(Result, arg, Code_GetArgQuantity(arg, 1), Code_GetArgQuantity(arg, 2), 3, Yield::New);
}
void F_ArraySet2DPost(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (Strict(argc, arg, 4)) WriteElement(Result, arg, Code_GetArgQuantity(arg, 1), Code_GetArgQuantity(arg, 2), 3, Yield::Old);
}

}  // namespace

// is_vec3 and is_vec4 share one routine and one kind, so a VALUE_VEC value answers 1 to both.
static const BuiltinRecord g_ArrayFunctions[] = {
    {"is_real", F_IsReal, 1},
    {"is_string", F_IsString, 1},
    {"is_array", F_IsArray, 1},
    {"is_undefined", F_IsUndefined, 1},
    {"is_int32", F_IsInt32, 1},
    {"is_int64", F_IsInt64, 1},
    {"is_ptr", F_IsPtr, 1},
    {"is_vec3", F_IsVec, 1},
    {"is_vec4", F_IsVec, 1},
    {"is_matrix", F_IsMatrix, 1},
    {"array_length_1d", F_ArrayLength1D, 1},
    {"array_length_2d", F_ArrayLength2D, 2},
    {"array_height_2d", F_ArrayHeight2D, 1},
    {"array_get", F_ArrayGet, 2},
    {"array_set", F_ArraySet, 3},
    {"array_set_pre", F_ArraySetPre, 3},
    {"array_set_post", F_ArraySetPost, 3},
    {"array_get_2D", F_ArrayGet2D, 3},
    {"array_set_2D", F_ArraySet2D, 4},
    {"array_set_2D_pre", F_ArraySet2DPre, 4},
    {"array_set_2D_post", F_ArraySet2DPost, 4},
};
void Function_Array_Register() { Code_Function_AddTable(g_ArrayFunctions); }

void Function_ReturnRealArrayOf(RValue& result, const double* values, int count) {
  // Whatever the result held is released before its array pointer and kind are overwritten.
  RValue_Free(&result);
  RValueArray* array = RValueArray_Create(&result);
  result.pArray = array;
  result.kind = VALUE_ARRAY;
  array->pRows = static_cast<RValueArrayRow*>(MemoryManager::Alloc(sizeof(RValueArrayRow), __FILE__, __LINE__, MemoryFill::Zero));
  array->rowCount = 1;
  // The zero-filled row already has length 0 and no items, so a count of 0 or less yields an array
  // of one empty row.
  if (count <= 0) return;
  RValueArrayRow& row = array->pRows[0];
  row.pItems = static_cast<RValue*>(MemoryManager::Alloc(uint32_t(count) * sizeof(RValue), __FILE__, __LINE__, MemoryFill::Zero));
  row.length = count;
  for (int i = 0; i < count; ++i) Code_ReturnReal(row.pItems[i], values[i]);
}

void Function_ReturnRealArray(RValue& result, int count, ...) {
  // The buffer sets the limit of 16: a larger count is cut and the values beyond it are dropped. A
  // negative count reads none and ends as one empty row.
  double values[16];
  if (count > 16) count = 16;
  va_list list;
  va_start(list, count);
  // The values must be passed as doubles, 1.0 and not 1: an int in a variable argument list is not
  // converted, and reading it as a double is undefined.
  for (int i = 0; i < count; ++i) values[i] = va_arg(list, double);
  va_end(list);
  Function_ReturnRealArrayOf(result, values, count);
}
