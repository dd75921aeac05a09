// The argument readers of builtin routines: each takes the argument array and
// a zero-based index, accepts the kinds that can stand for what it reads, and
// reports any other kind as a fatal run-time error naming the builtin whose
// call is under way, the virtual machine's current builtin record ("%s
// argument %d incorrect type expecting a Number").
#pragma once

#include <cstdint>

struct RValue;

// The text of a string argument (not a copy); null for another kind.
const char* Code_GetArgString(const RValue* args, int index);
// A real, 64-bit or 32-bit integer as a double; 0 for another kind.
double Code_GetArgReal(const RValue* args, int index);
// The same for argument index of a call with argc arguments: one past the
// end reads as 0.
inline double Code_GetArgRealOrZero(int argc, const RValue* args, int index) {
  return index < argc ? Code_GetArgReal(args, index) : 0.0;
}
// A real truncated toward zero (to a 64-bit integer, saturating; NaN gives 0)
// or a 64-bit integer, then its low word, so 0xFFFFFFFF keeps its bits; a
// 32-bit integer as it is. 0 for another kind.
int32_t Code_GetArgInt(const RValue* args, int index);
// A handle that names a pointer-like resource: a pointer value's address, or a
// number (truncated toward zero, saturating) as an integer; -1 for another
// kind. It is never dereferenced here: callers look it up in the table of the
// resource it names and refuse handles that table does not hold.
intptr_t Code_GetArgPointer(const RValue* args, int index);
