/*
 * Turns the tagged values a builtin receives into C++ numbers, text and handles, and stores its
 * answer back. The strict readers switch on the value's kind and report a mismatch under the
 * builtin name found through g_VMState. The truncating integer readers share ArgInt, while the
 * rounding and bounded ones first obtain a double and pass it to a Real_ conversion. The setters
 * free the old contents of the result before they write the new.
 */
#include "Files/Code/Code_Arguments.h"

#include <cmath>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_CheckArguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/VMState.h"
#include "Files/Code/Code_Function.h"

namespace {

// With no builtin record set the name is empty, so the %s of the reports is not given a null
// pointer.
const char* CurrentBuiltinName() {
  const BuiltinFunction* const builtin = g_VMState.pCurrentBuiltin;
  return builtin != nullptr ? builtin->name : "";
}

}  // namespace

const char* Code_GetArgString(const RValue* args, int index) {
  const RValue* const arg = &args[index];
  // A string without text passes its null on unreported, so null does not always mean a wrong
  // kind; Code_LooseArgText gives "" there.
  if (RValue_Kind(arg) == VALUE_STRING) return arg->pString;
  // Messages count arguments from 1: index 0 is reported as argument 1.
  RValue_ReportFatal("%s argument %d incorrect type expecting a String", CurrentBuiltinName(),
                     index + 1);
  return nullptr;
}

bool Code_ArgIsNumber(const RValue* args, int index) { return Builtin_IsNumber(&args[index]); }

double Code_GetArgReal(const RValue* args, int index) {
  const RValue* const arg = &args[index];
  switch (RValue_Kind(arg)) {
    case VALUE_REAL:
      return arg->val;
    case VALUE_INT64:
      // Exact up to 2^53 only: 9007199254740993 becomes 9007199254740992. The readers built on
      // this one inherit that.
      return double(arg->v64);
    case VALUE_INT32:
      return double(arg->v32);
    default:
      RValue_ReportFatal("%s argument %d incorrect type expecting a Number", CurrentBuiltinName(),
                         index + 1);
      return 0.0;
  }
}

namespace {

// A number argument as a 32-bit integer of the named family: a real and a
// 64-bit integer as bits or as a quantity, a 32-bit integer as it is.
enum class ArgFamily { Bits, Quantity };
// The 64-bit case converts without passing through a double, so its low bits survive. For example
// 4294967301 (2^32 + 5) gives 5 as Bits and 2147483647 as a Quantity.
int32_t ArgInt(const RValue* args, int index, ArgFamily family) {
  const bool bits = family == ArgFamily::Bits;
  const RValue* const arg = &args[index];
  switch (RValue_Kind(arg)) {
    case VALUE_REAL:
      return bits ? Real_BitsToInt32(arg->val) : Real_QuantityToInt32(arg->val);
    case VALUE_INT64:
      return bits ? Real_BitsLowWord(arg->v64) : Real_QuantityOfInt64(arg->v64);
    case VALUE_INT32:
      return arg->v32;
    default:
      RValue_ReportFatal("%s argument %d incorrect type expecting a Number", CurrentBuiltinName(),
                         index + 1);
      return 0;
  }
}

}  // namespace

int32_t Code_GetArgQuantity(const RValue* args, int index) {
  return ArgInt(args, index, ArgFamily::Quantity);
}

int32_t Code_GetArgBits(const RValue* args, int index) { return ArgInt(args, index, ArgFamily::Bits); }

intptr_t Code_GetArgPointer(const RValue* args, int index) {
  const RValue* const arg = &args[index];
  switch (RValue_Kind(arg)) {
    case VALUE_REAL:
      return intptr_t(Real_ToInt64(arg->val));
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

int32_t Code_GetArgQuantityRounded(const RValue* args, int index) {
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A wrong kind is reported inside
  // Code_GetArgReal and then rounds as 0.
  return Real_QuantityRoundToInt32(Code_GetArgReal(args, index));
}
int32_t Code_GetArgBitsRounded(const RValue* args, int index) {
  return Real_BitsRoundToInt32(Code_GetArgReal(args, index));
}

// The count is checked before args[index] is touched, but only at the upper end: index must not be
// negative.
float Code_GetArgSingleOrZero(int argc, const RValue* args, int index) {
  return float(Code_GetArgRealOrZero(argc, args, index));
}
int32_t Code_GetArgQuantityTruncatedOrZero(int argc, const RValue* args, int index) {
  return Real_QuantityToInt32(Code_GetArgRealOrZero(argc, args, index));
}
int32_t Code_GetArgBitsTruncatedOrZero(int argc, const RValue* args, int index) {
  return Real_BitsToInt32(Code_GetArgRealOrZero(argc, args, index));
}
uint32_t Code_GetArgQuantityUnsignedOrZero(int argc, const RValue* args, int index) {
  return Real_QuantityToUInt32(Code_GetArgRealOrZero(argc, args, index));
}
int32_t Code_GetArgQuantityRoundedOrZero(int argc, const RValue* args, int index) {
  return Real_QuantityRoundToInt32(Code_GetArgRealOrZero(argc, args, index));
}
int32_t Code_GetArgBitsRoundedOrZero(int argc, const RValue* args, int index) {
  return Real_BitsRoundToInt32(Code_GetArgRealOrZero(argc, args, index));
}
int32_t Code_GetArgQuantityRoundedSingleOrZero(int argc, const RValue* args, int index) {
  // Narrowing first can change the result: 2.50000001 becomes 2.5f and rounds to 2, while the
  // double would round to 3.
  return Real_QuantityRoundToInt32(double(Code_GetArgSingleOrZero(argc, args, index)));
}
int32_t Code_GetArgBitsRoundedSingleOrZero(int argc, const RValue* args, int index) {
  return Real_BitsRoundToInt32(double(Code_GetArgSingleOrZero(argc, args, index)));
}
int32_t Code_GetArgQuantityFlooredSingleOrZero(int argc, const RValue* args, int index) {
  // The floor matters for negatives: -1.5 gives -2, where truncation alone would give -1.
  return Real_QuantityToInt32(std::floor(double(Code_GetArgSingleOrZero(argc, args, index))));
}
bool Code_GetArgFlagAtLeastOrZero(int argc, const RValue* args, int index) {
  return Code_GetArgRealOrZero(argc, args, index) >= 0.5;
}
bool Code_GetArgFlagAboveOrZero(int argc, const RValue* args, int index) {
  // Exactly 0.5 is not set here, unlike in the AtLeast readers.
  return Code_GetArgRealOrZero(argc, args, index) > 0.5;
}
bool Code_GetArgFlagAtLeastSingleOrZero(int argc, const RValue* args, int index) {
  // 0.49999999 narrows to 0.5f and counts as set, though Code_GetArgFlagAtLeastOrZero reads it as
  // clear.
  return Code_GetArgSingleOrZero(argc, args, index) >= 0.5f;
}

int32_t Code_LooseArgQuantityRoundedOrZero(int argc, const RValue* args, int index) {
  return Real_QuantityRoundToInt32(Code_LooseArgRealOrZero(argc, args, index));
}

int32_t Code_LooseArgIndexRounded(const RValue* args, int index) {
  // No argument count is taken, so the caller must know that the argument exists.
  return Real_IndexRoundToInt32(Code_LooseArgReal(args, index));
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
  // The old text is freed before the new is copied, so text must not point into the string result
  // holds.
  RValue_Free(&result);
  RValue_SetString(&result, text != nullptr ? text : "");
}

void Code_ReturnStringBlock(RValue& result, char* text) {
  // The empty string is allocated rather than a literal because result will own it and RValue_Free
  // must be able to release it.
  Code_ReturnStringBlockOrNone(result, text != nullptr ? text : MemoryManager_StrDup("", __FILE__, __LINE__));
}

void Code_ReturnStringBlockOrNone(RValue& result, char* text) {
  RValue_Free(&result);
  // The block is stored, not copied: the caller must not free it afterwards, nor pass the block
  // result already held.
  result.pString = text;
  result.kind = VALUE_STRING;
}

void Code_ReturnPointer(RValue& result, int64_t handle) {
  RValue_Free(&result);
  // A handle of -1 survives the cast and reads back as -1 through Code_GetArgPointer.
  result.ptr = reinterpret_cast<void*>(intptr_t(handle));
  result.kind = VALUE_PTR;
}
