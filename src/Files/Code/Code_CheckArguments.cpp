/*
 * Checks a builtin's arguments against its signature, first the count and then each kind in turn,
 * and stops at the first mismatch with a single error.
 */
#include "Files/Code/Code_CheckArguments.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"

bool Builtin_IsNumber(const RValue* value) {
  const uint32_t k = RValue_Kind(value);
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64;
}

bool Builtin_CheckCount(int argc, int expected) {
  if (argc == expected) return true;
  Code_RuntimeError("Illegal argument count", false);
  return false;
}

int Builtin_CheckArguments(int argc, const RValue* arg, const int* kinds, int count) {
  // The count comes first because the loop reads arg[i] for every i below count.
  if (!Builtin_CheckCount(argc, count)) return 0;
  for (int i = 0; i < count; i++) {
    const int kind = kinds[i];
    if (kind == ARG_STRING ? RValue_Kind(&arg[i]) != VALUE_STRING : !Builtin_IsNumber(&arg[i])) {
      Code_RuntimeError("Illegal argument type", false);
      return 0;
    }
  }
  return 1;
}
