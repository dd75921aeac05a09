#include "Files/Code/Code_Arguments.h"

#include <cmath>

#include "Files/Code/Code_RValue.h"
#include "Files/Code/VMState.h"
#include "Files/Code/Code_Fold.h"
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

// A whole number to 32 bits: saturated to 64 bits, then its low word, so
// colours above 0x7FFFFFFF keep their bits (NaN gives 0).
int32_t LowWord(double value) { return int32_t(uint32_t(uint64_t(TruncateReal(value)))); }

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

int32_t Code_GetArgRounded(const RValue* args, int index) { return Code_RoundToInt(Code_GetArgReal(args, index)); }

float Code_GetArgSingleOrZero(int argc, const RValue* args, int index) {
  return float(Code_GetArgRealOrZero(argc, args, index));
}
int32_t Code_GetArgTruncatedOrZero(int argc, const RValue* args, int index) {
  return LowWord(std::trunc(Code_GetArgRealOrZero(argc, args, index)));
}
uint32_t Code_GetArgUnsignedOrZero(int argc, const RValue* args, int index) {
  const double v = std::trunc(Code_GetArgRealOrZero(argc, args, index));
  if (!(v > 0.0)) return 0;
  if (v >= 4294967295.0) return UINT32_MAX;
  return uint32_t(v);
}
// Default rounding of the C library: to the nearest, halves to even.
int32_t Code_GetArgRoundedOrZero(int argc, const RValue* args, int index) {
  return LowWord(std::nearbyint(Code_GetArgRealOrZero(argc, args, index)));
}
int32_t Code_GetArgRoundedSingleOrZero(int argc, const RValue* args, int index) {
  return LowWord(std::nearbyint(double(Code_GetArgSingleOrZero(argc, args, index))));
}
int32_t Code_GetArgFlooredSingleOrZero(int argc, const RValue* args, int index) {
  return Code_TruncToInt(std::floor(double(Code_GetArgSingleOrZero(argc, args, index))));
}
bool Code_GetArgFlagAtLeastOrZero(int argc, const RValue* args, int index) {
  return Code_GetArgRealOrZero(argc, args, index) >= 0.5;
}
bool Code_GetArgFlagAboveOrZero(int argc, const RValue* args, int index) {
  return Code_GetArgRealOrZero(argc, args, index) > 0.5;
}
bool Code_GetArgFlagAtLeastSingleOrZero(int argc, const RValue* args, int index) {
  return Code_GetArgSingleOrZero(argc, args, index) >= 0.5f;
}

int32_t Code_LooseArgRoundedOrZero(int argc, const RValue* args, int index) {
  return Code_RoundToInt(Code_LooseArgRealOrZero(argc, args, index));
}

const char* Code_LooseArgText(const RValue* args, int index) {
  const RValue* const value = &args[index];
  if (RValue_Kind(value) != VALUE_STRING) return nullptr;
  return value->pString != nullptr ? value->pString : "";
}

void Code_ReturnUndefined(RValue& result) {
  RValue_Free(&result);
  RValue_SetUndefined(&result);
}

void Code_ReturnString(RValue& result, const char* text) {
  RValue_Free(&result);
  RValue_SetString(&result, text != nullptr ? text : "");
}

void Code_ReturnStringBlock(RValue& result, char* text) {
  Code_ReturnStringBlockOrNone(result, text != nullptr ? text : MemoryManager_StrDup("", __FILE__, __LINE__));
}

void Code_ReturnStringBlockOrNone(RValue& result, char* text) {
  RValue_Free(&result);
  result.pString = text;
  result.kind = VALUE_STRING;
}

void Code_ReturnPointer(RValue& result, int64_t handle) {
  RValue_Free(&result);
  result.ptr = reinterpret_cast<void*>(intptr_t(handle));
  result.kind = VALUE_PTR;
}
