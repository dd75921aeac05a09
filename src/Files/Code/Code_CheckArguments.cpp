#include "Files/Code/Code_CheckArguments.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"

int Builtin_CheckArguments(int argc, const RValue* arg, const int* kinds, int count) {
  if (argc != count) {
    Code_RuntimeError("Illegal argument count", false);
    return 0;
  }
  for (int i = 0; i < count; i++) {
    const int kind = kinds[i];
    const uint32_t k = RValue_Kind(&arg[i]);
    const bool number = k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64;
    if (kind == ARG_STRING ? k != VALUE_STRING : !number) {
      Code_RuntimeError("Illegal argument type", false);
      return 0;
    }
  }
  return 1;
}
