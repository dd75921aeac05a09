#include "Files/Code/Code_Arguments.h"

#include <cmath>

#include "Files/Code/Code_RValue.h"
#include "Files/Code/VMState.h"
#include "Files/Code/Code_Function.h"

namespace {

const char* CurrentBuiltinName() {
  const BuiltinFunction* const builtin = g_VMState.pCurrentBuiltin;
  return builtin != nullptr ? builtin->name : "";
}

// Truncation toward zero with the 64-bit range's ends for reals beyond it, so
// no real converts with undefined behaviour; NaN gives 0.
int64_t TruncateReal(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775808.0) return INT64_MAX;
  if (d < -9223372036854775808.0) return INT64_MIN;
  return int64_t(d);
}

}  // namespace

const char* Code_GetArgString(const RValue* args, int index) {
  const RValue* const arg = &args[index];
  if (RValue_Kind(arg) == VALUE_STRING) return arg->pString;
  RValue_ReportFatal("%s argument %d incorrect type expecting a String", CurrentBuiltinName(),
                     index + 1);
  return nullptr;
}

double Code_GetArgReal(const RValue* args, int index) {
  const RValue* const arg = &args[index];
  switch (RValue_Kind(arg)) {
    case VALUE_REAL:
      return arg->val;
    case VALUE_INT64:
      return double(arg->v64);
    case VALUE_INT32:
      return double(arg->v32);
    default:
      RValue_ReportFatal("%s argument %d incorrect type expecting a Number", CurrentBuiltinName(),
                         index + 1);
      return 0.0;
  }
}

int32_t Code_GetArgInt(const RValue* args, int index) {
  const RValue* const arg = &args[index];
  switch (RValue_Kind(arg)) {
    case VALUE_REAL:
      return int32_t(uint32_t(uint64_t(TruncateReal(arg->val))));
    case VALUE_INT64:
      return int32_t(uint32_t(uint64_t(arg->v64)));
    case VALUE_INT32:
      return arg->v32;
    default:
      RValue_ReportFatal("%s argument %d incorrect type expecting a Number", CurrentBuiltinName(),
                         index + 1);
      return 0;
  }
}

intptr_t Code_GetArgPointer(const RValue* args, int index) {
  const RValue* const arg = &args[index];
  switch (RValue_Kind(arg)) {
    case VALUE_REAL:
      return intptr_t(TruncateReal(arg->val));
    case VALUE_INT64:
      return intptr_t(arg->v64);
    case VALUE_INT32:
      return intptr_t(arg->v32);
    case VALUE_PTR:
      return reinterpret_cast<intptr_t>(arg->ptr);
    default:
      RValue_ReportFatal("%s argument %d incorrect type expecting a Number or Pointer",
                         CurrentBuiltinName(), index + 1);
      return -1;
  }
}
