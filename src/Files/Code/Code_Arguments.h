// The argument readers and result setters of builtin routines: the one place
// every builtin family reads its arguments and sets its result through.
//
// Readers take the argument array and a zero-based index. The Code_GetArg
// readers accept the kinds that can stand for what they read and report any
// other kind as a fatal run-time error naming the builtin whose call is under
// way, the virtual machine's current builtin record ("%s argument %d incorrect
// type expecting a Number"); an ...OrZero reader also takes the argument count
// and reads an argument past it as 0. The Code_LooseArg readers never report:
// another kind reads as nothing (0 or null).
//
// Setters: the virtual machine and the code interpreter hand every builtin a
// result holding the real 0, but a routine may store a default string and then
// change its mind, and one routine may call another with its own result. So
// every setter releases what the result holds first (a string's text, an
// array reference) and then stores the new value: no text leaks and no array
// loses a reference. The builtin families set every value through them, also
// a value that is not their result (a local handed to another routine, an
// element to store, what a structure gives back); such a value must be
// initialised first (RValue v{} is the real 0), as its old contents is freed.
#pragma once

#include <cstdint>

#include "Files/Code/Code_RValue.h"

// The text of a string argument (not a copy); null for another kind.
const char* Code_GetArgString(const RValue* args, int index);
// A real, 64-bit or 32-bit integer as a double; 0 for another kind.
double Code_GetArgReal(const RValue* args, int index);
// The same for argument index of a call with argc arguments: one past the
// end reads as 0.
inline double Code_GetArgRealOrZero(int argc, const RValue* args, int index) {
  return index < argc ? Code_GetArgReal(args, index) : 0.0;
}
// Kind tests of argument index, for the builtins that refuse or choose by
// the kind of an argument: Code_ArgIsReal is true for exactly a real (a
// 32-bit or 64-bit integer is none), Code_ArgIsNumber for any number (a real,
// 32-bit or 64-bit integer, as Builtin_IsNumber counts them).
inline bool Code_ArgIsReal(const RValue* args, int index) { return RValue_Kind(&args[index]) == VALUE_REAL; }
bool Code_ArgIsNumber(const RValue* args, int index);
// Integers come in the two families of Files/Base/RealToInt.h, and each
// reader's name says which: a Quantity reader (an index, an id, a handle, a
// count, a size, a coordinate) holds the ends of the 32-bit range for a number
// beyond it, so 2^32 + id names nothing; a Bits reader (a colour, a byte) keeps
// the low word, so 0xFFFFFFFF keeps its bits. NaN gives 0 in both.
//
// A real or a 64-bit integer truncated toward zero, clamped to the 32-bit
// range; a 32-bit integer as it is. 0 for another kind.
int32_t Code_GetArgQuantity(const RValue* args, int index);
// The same, keeping the low word of the truncation instead.
int32_t Code_GetArgBits(const RValue* args, int index);
// Rounded to the nearest integer, halves to even: clamped to the 32-bit range,
// or its low word.
int32_t Code_GetArgQuantityRounded(const RValue* args, int index);
int32_t Code_GetArgBitsRounded(const RValue* args, int index);
// A flag counts as set at 0.5 and above, compared in single precision.
inline bool Code_GetArgFlag(const RValue* args, int index) { return float(Code_GetArgReal(args, index)) >= 0.5f; }
// A coordinate or distance, in single precision.
inline float Code_GetArgFloat(const RValue* args, int index) { return float(Code_GetArgReal(args, index)); }
// A handle that names a pointer-like resource: a pointer value's address, or a
// number (truncated toward zero, saturating) as an integer; -1 for another
// kind. It is never dereferenced here: callers look it up in the table of the
// resource it names and refuse handles that table does not hold.
intptr_t Code_GetArgPointer(const RValue* args, int index);

// --- Readers bounded by the argument count (an argument past argc reads as 0)
float Code_GetArgSingleOrZero(int argc, const RValue* args, int index);
// Toward zero: clamped (Quantity) or its low word (Bits, so 0xFF0000FF stays
// that colour).
int32_t Code_GetArgQuantityTruncatedOrZero(int argc, const RValue* args, int index);
int32_t Code_GetArgBitsTruncatedOrZero(int argc, const RValue* args, int index);
// An unsigned word, toward zero and held at the ends of its range
// (Real_QuantityToUInt32): negative numbers give 0 and numbers past 0xFFFFFFFF
// hold it.
uint32_t Code_GetArgQuantityUnsignedOrZero(int argc, const RValue* args, int index);
// To the nearest integer, halves to the even neighbour: clamped or the low word.
int32_t Code_GetArgQuantityRoundedOrZero(int argc, const RValue* args, int index);
int32_t Code_GetArgBitsRoundedOrZero(int argc, const RValue* args, int index);
// The same on the value narrowed to a float first.
int32_t Code_GetArgQuantityRoundedSingleOrZero(int argc, const RValue* args, int index);
int32_t Code_GetArgBitsRoundedSingleOrZero(int argc, const RValue* args, int index);
// Narrowed, floored and clamped.
int32_t Code_GetArgQuantityFlooredSingleOrZero(int argc, const RValue* args, int index);
// Flags: at least 0.5, above 0.5, and at least 0.5 after narrowing.
bool Code_GetArgFlagAtLeastOrZero(int argc, const RValue* args, int index);
bool Code_GetArgFlagAboveOrZero(int argc, const RValue* args, int index);
bool Code_GetArgFlagAtLeastSingleOrZero(int argc, const RValue* args, int index);

// --- Loose readers: never reported
// The text of a string argument ("" for a string without text); null for
// another kind.
const char* Code_LooseArgText(const RValue* args, int index);
// A number of any kind as a double; 0 for another kind.
inline double Code_LooseArgReal(const RValue* args, int index) { return RValue_AsReal(&args[index]); }
// The same for argument index of a call with argc arguments (past it: 0).
inline double Code_LooseArgRealOrZero(int argc, const RValue* args, int index) {
  return index < argc ? RValue_AsReal(&args[index]) : 0.0;
}
// The same narrowed to single precision.
inline float Code_LooseArgSingleOrZero(int argc, const RValue* args, int index) {
  return float(Code_LooseArgRealOrZero(argc, args, index));
}
// That rounded to the nearest integer, halves to even, clamped (NaN gives 0).
int32_t Code_LooseArgQuantityRoundedOrZero(int argc, const RValue* args, int index);
// A number of any kind rounded to the nearest integer, halves to even, as an
// index: clamped, NaN gives -1 (another kind reads as 0). A handle or a mode.
int32_t Code_LooseArgIndexRounded(const RValue* args, int index);

// --- Result setters (each releases the old value first)
inline void Code_ReturnReal(RValue& result, double value) {
  if (RValue_OwnsStorage(&result)) RValue_Free(&result);
  RValue_SetReal(&result, value);
}
// 1 for true, 0 for false.
inline void Code_ReturnFlag(RValue& result, bool value) { Code_ReturnReal(result, value ? 1.0 : 0.0); }
void Code_ReturnUndefined(RValue& result);
// A string with its own copy of text; a null text gives the empty string.
void Code_ReturnString(RValue& result, const char* text);
// A string that takes over the memory-manager block text; a null text gives
// the empty string.
void Code_ReturnStringBlock(RValue& result, char* text);
// The same, but a null text gives a string without text (which reads as empty
// but does not equal "").
void Code_ReturnStringBlockOrNone(RValue& result, char* text);
// A pointer value holding handle (a texture id, a page-entry handle, -1).
void Code_ReturnPointer(RValue& result, int64_t handle);
