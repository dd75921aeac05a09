// The shared checker of a builtin's argument count and kinds, used by the
// builtins whose calls must match one signature exactly.
#pragma once

#include <initializer_list>

struct RValue;

// Expected kinds of arguments.
enum ArgKind : int { ARG_REAL = 0, ARG_STRING = 1 };

// A real, 32-bit or 64-bit integer: what counts as a real argument.
bool Builtin_IsNumber(const RValue* value);

// True when the call has the expected number of arguments; otherwise reports
// "Illegal argument count" (not fatal).
bool Builtin_CheckCount(int argc, int expected);

// 1 when the call has as many arguments as kinds and each argument is of its
// kind (a real, 32-bit or 64-bit integer counts as a real); otherwise reports
// "Illegal argument count" or "Illegal argument type" as a run-time error that
// is not fatal and gives 0. A builtin stores its default result first, so a
// failed check leaves the default.
int Builtin_CheckArguments(int argc, const RValue* arg, const int* kinds, int count);
inline int Builtin_CheckArguments(int argc, const RValue* arg, std::initializer_list<int> kinds) {
  return Builtin_CheckArguments(argc, arg, kinds.begin(), static_cast<int>(kinds.size()));
}
