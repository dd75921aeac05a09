// What the files of the dispatch loop and its handlers share: the number and
// comparison helpers of the value operations, the value made of a popped item,
// the end of a unit, the underflow check of the handlers, the handlers that
// the loop's table names and the loop itself. The helpers are static inline: every file that runs
// them keeps them inline.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Files/Code/VM_Context.h"
#include "Memory/MemoryManager.h"

constexpr double kVMDivideEpsilon = 1e-10;

// --- Numbers -------------------------------------------------------------------

// Wrapping integer arithmetic.
static inline int32_t Add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
static inline int32_t Sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
static inline int32_t Mul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
static inline int64_t Add64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
static inline int64_t Sub64(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
static inline int64_t Mul64(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }
// Truncating quotient and remainder; the one overflowing case wraps.
static inline int32_t Quot32(int32_t a, int32_t b) { return (b == -1) ? int32_t(0u - uint32_t(a)) : a / b; }
static inline int64_t Quot64(int64_t a, int64_t b) { return (b == -1) ? int64_t(0u - uint64_t(a)) : a / b; }
static inline int32_t Rem32(int32_t a, int32_t b) { return (b == -1) ? 0 : a % b; }
static inline int64_t Rem64(int64_t a, int64_t b) { return (b == -1) ? 0 : a % b; }

static inline char* NewText(const char* text) { return MemoryManager_StrDup(text, __FILE__, __LINE__); }

// --- Comparisons -------------------------------------------------------------------

// The outcome of an exact comparison (sign of left - right) by opcode.
static inline uint32_t CompareSign(uint8_t op, int sign) {
  switch (op) {
    case eVM_SLT: return sign < 0;
    case eVM_SLE: return sign <= 0;
    case eVM_SEQ: return sign == 0;
    case eVM_SNE: return sign != 0;
    case eVM_SGE: return sign >= 0;
    default: return sign > 0;
  }
}
// The outcome of a real difference against the comparison epsilon.
static inline uint32_t CompareReal(uint8_t op, double d) {
  const double e = g_MathEpsilon;
  // The test of a counting loop, tried before the others.
  if (op == eVM_SLT) return d < -e;
  switch (op) {
    case eVM_SLT: return d < -e;
    case eVM_SLE: return d <= e;
    case eVM_SEQ: return d >= -e && d <= e;
    case eVM_SNE: return d < -e || d > e;
    case eVM_SGE: return d >= -e;
    default: return d > e;
  }
}
template <typename T>
static inline int SignOf(T a, T b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

// --- Items and units -------------------------------------------------------------

// A popped item made a value for a store: the value owns what the item held.
static inline bool MakeValue(uint8_t type, const uint8_t* p, RValue* out) {
  out->flags = 0;
  out->v64 = 0;
  out->kind = VALUE_REAL;
  switch (type) {
    case eVMT_DOUBLE: out->val = VM_Load<double>(p); return true;
    case eVMT_INT: out->val = double(VM_Load<int32_t>(p)); return true;
    case eVMT_LONG: out->val = double(VM_Load<int64_t>(p)); return true;
    case eVMT_BOOL: out->val = VM_Load<uint32_t>(p) != 0 ? 1.0 : 0.0; return true;
    case eVMT_STRING: out->pString = VM_Load<char*>(p); out->kind = VALUE_STRING; return true;
    case eVMT_VARIABLE: *out = VM_Load<RValue>(p); return true;
    default: return false;
  }
}

// Ends the unit at once: the loop stops without unwinding script frames.
static inline void StopUnit(VMRunContext* ctx) {
  if (ctx == nullptr) return;
  ctx->position = VM_CodeSizeOf(ctx);
  ctx->callDepth = 0;
  ctx->stopped = true;
}

// A handler returns at once (reporting malformed bytecode) when the stack
// holds fewer bytes above the floor than it pops.
#define VM_NEED(bytes)                                                          \
  do {                                                                          \
    if (__builtin_expect(ctx->pFloor - sp < ptrdiff_t(bytes), 0)) return VM_Underflow(ctx, sp); \
  } while (0)

// The break instruction: the array index check, or the debugger's trap. Run
// by popz's handler, and by the loop while a debugger steps.
constexpr int32_t kArrayIndexLimit = 32000;
static inline uint8_t* DoBreak(uint32_t word, uint8_t* sp, VMRunContext* ctx) {
  const uint32_t immediate = word & 0xFFFF;
  if (immediate == kVMBreakArrayCheck) {
    VM_NEED(4);
    const int32_t index = VM_Load<int32_t>(sp);
    if (index < 0) VM_Error(ctx, "Array index must be +'ve");
    else if (index >= kArrayIndexLimit) VM_Error(ctx, "Array index must be < %d", kArrayIndexLimit);
    return sp;
  }
  if (immediate == 0 && g_pVMBreakTrap != nullptr) return g_pVMBreakTrap(ctx, sp, word);
  return sp;
}

// --- Handlers of the bytecode -----------------------------------------------------

// The handlers of the value operations (VM_Arith.cpp) and of the moves of
// items (VM_PushPop.cpp) that the loop's table names. Each takes the
// instruction word, the stack pointer, the operand and the context, and
// returns the new stack pointer.
enum class Arith { Add, Sub, Mul, Div, Rem, Mod, And, Or, Xor, Shl, Shr };
template <Arith kOp>
uint8_t* DoArith(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);
uint8_t* DoNeg(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);
uint8_t* DoNot(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);
uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);
uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);
uint8_t* DoPush(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);
uint8_t* DoPop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);
// Reports a store to variable id through instance that failed (ArrayIndexError
// set, or the setter refused it), as pop reports it.
void VM_PopFailed(VMRunContext* ctx, int32_t instance, int32_t id, int32_t index);
uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);
uint8_t* DoPopz(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);
uint8_t* DoB(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);
uint8_t* DoBt(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);
uint8_t* DoBf(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);

// The sink of the fatal errors that values report (VM_Errors.cpp).
void ReportFatalText(const char* text);

// The handlers of the bytecode by the opcode's low 5 bits (VM_Run.cpp).
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);
extern const VMHandler kVMHandlers[32];

struct VMProgram;
// Runs the decoded program of the context's unit (VM_Dispatch.cpp); the run's
// context is set up by its entry (VM_Run.cpp).
void VM_ExecuteLoop(VMRunContext* ctx, const VMProgram* program, RValue* result);
