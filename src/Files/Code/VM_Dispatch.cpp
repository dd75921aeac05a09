// The virtual machine's context, value stack, dispatch loop and data
// operations: push, pop, dup, popz, conv, the arithmetic, logical, shift and
// comparison operations, the branches and the array index check. Calls,
// returns and with live in VM_Calls.cpp and VM_With.cpp.
#include <cmath>
#include <cstddef>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Files/Base/Console.h"
#include "Files/Code/VM_Breakpoint.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Generate.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Context.h"
#include "Files/Code/VM_Frames.h"
#include "Files/Code/VM_Program.h"
#include "Files/Option/Option_Main.h"
#include "Files/Base/GameFile.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_String.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Files/Code/Variable_Main.h"
#include "Platform/MemoryManager.h"

VMExtensionCall g_pVMExtensionCall = nullptr;
int64_t g_VMBranchBudget = INT64_MAX;
VMBreakTrap g_pVMBreakTrap = nullptr;
const char* const* g_ppVMDebugStrings = nullptr;
int32_t g_VMDebugStringCount = 0;

namespace {

constexpr int kVMErrorSize = 1024;
constexpr int kVMTextSize = 64;
constexpr double kVMDivideEpsilon = 1e-10;
constexpr int32_t kArrayIndexLimit = 32000;

int32_t g_VMNesting = 0;  // VM_Execute calls under way

// --- Numbers -------------------------------------------------------------------

// Truncation toward zero with the ends of the range for values beyond it; NaN
// gives 0. Reals never convert with undefined behaviour.
int64_t TruncToInt64(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775808.0) return INT64_MAX;
  if (d < -9223372036854775808.0) return INT64_MIN;
  return int64_t(d);
}
int32_t TruncToInt32(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483648.0) return INT32_MAX;
  if (d < -2147483648.0) return INT32_MIN;
  return int32_t(d);
}
// atoi / atol of the system: decimal text, clamped to the 32-bit range.
int32_t TextToInt32(const char* text) {
  if (text == nullptr) return 0;
  const long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}
double TextToReal(const char* text) { return text != nullptr ? std::atof(text) : 0.0; }

// Wrapping integer arithmetic.
inline int32_t Add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t Sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t Mul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int64_t Add64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
inline int64_t Sub64(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
inline int64_t Mul64(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }
// Truncating quotient and remainder; the one overflowing case wraps.
inline int32_t Quot32(int32_t a, int32_t b) { return (b == -1) ? int32_t(0u - uint32_t(a)) : a / b; }
inline int64_t Quot64(int64_t a, int64_t b) { return (b == -1) ? int64_t(0u - uint64_t(a)) : a / b; }
inline int32_t Rem32(int32_t a, int32_t b) { return (b == -1) ? 0 : a % b; }
inline int64_t Rem64(int64_t a, int64_t b) { return (b == -1) ? 0 : a % b; }

char* NewText(const char* text) { return MemoryManager_StrDup(text, __FILE__, __LINE__); }

char* FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* FormatText(const char* format, ...) {
  char buffer[kVMTextSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return NewText(buffer);
}

// --- Operands --------------------------------------------------------------------

constexpr uint8_t kTypeBad = 0xFF;

// One popped operand: its effective type and payload. A value operand keeps
// the value so that it is released as a whole.
struct VMOperand {
  uint8_t type;
  bool isValue;
  union {
    double d;
    float f;
    int32_t i;
    int64_t l;
    uint32_t b;
    char* s;
  };
  RValue value;
};

// How each operation takes the kinds of a value operand.
enum class ValueRule { Arith, Mul, Set };

// Reads the operand item at p of the declared type. A value operand is taken
// by its kind; the text of a kind the rule refuses comes back (null when fine).
const char* ReadOperand(const uint8_t* p, uint8_t declared, ValueRule rule, VMOperand* op) {
  op->isValue = false;
  op->type = declared;
  switch (declared) {
    case eVMT_DOUBLE: op->d = VM_Load<double>(p); return nullptr;
    case eVMT_FLOAT: op->f = VM_Load<float>(p); return nullptr;
    case eVMT_INT: op->i = VM_Load<int32_t>(p); return nullptr;
    case eVMT_LONG: op->l = VM_Load<int64_t>(p); return nullptr;
    case eVMT_BOOL: op->b = VM_Load<uint32_t>(p); return nullptr;
    case eVMT_STRING: op->s = VM_Load<char*>(p); return nullptr;
    case eVMT_VARIABLE: break;
    default: op->type = kTypeBad; return nullptr;
  }
  op->isValue = true;
  op->value = VM_Load<RValue>(p);
  switch (RValue_Kind(&op->value)) {
    case VALUE_REAL: op->type = eVMT_DOUBLE; op->d = op->value.val; return nullptr;
    case VALUE_STRING: op->type = eVMT_STRING; op->s = op->value.pString; return nullptr;
    case VALUE_INT64: op->type = eVMT_LONG; op->l = op->value.v64; return nullptr;
    case VALUE_INT32: op->type = eVMT_INT; op->i = op->value.v32; return nullptr;
    case VALUE_UNDEFINED:
      if (rule != ValueRule::Set) return "undefined value";
      op->type = eVMT_BOOL;
      op->b = uint32_t(op->value.v32);
      return nullptr;
    case VALUE_PTR:
      if (rule != ValueRule::Set) return "illegal pointer use";
      op->type = eVMT_INT;
      op->i = op->value.v32;
      return nullptr;
    case VALUE_ARRAY: return "illegal array use";
    default: return rule == ValueRule::Mul ? "Variable is malformed" : "Malformed variable";
  }
}

// Releases what a popped operand owns.
void ReleaseOperand(VMOperand* op) {
  if (op->isValue) {
    VM_DropValue(&op->value);
  } else if (op->type == eVMT_STRING) {
    MemoryManager::Free(op->s);
  }
}

bool IsNumber(uint8_t t) { return t == eVMT_DOUBLE || t == eVMT_INT || t == eVMT_LONG; }
double AsReal(const VMOperand& op) {
  return op.type == eVMT_DOUBLE ? op.d : op.type == eVMT_LONG ? double(op.l) : double(op.i);
}
int64_t AsInt64(const VMOperand& op) {
  return op.type == eVMT_DOUBLE ? TruncToInt64(op.d) : op.type == eVMT_LONG ? op.l : int64_t(op.i);
}

// A computed result before it is written to the stack.
struct VMResult {
  uint8_t type;  // d, i, l, b or s
  union {
    double d;
    int32_t i;
    int64_t l;
    uint32_t b;
    char* s;
  };
};

// Writes the result below sp: a value when either operand was declared a
// value, else an item of the result's own type.
uint8_t* PushResult(uint8_t* sp, const VMResult& r, bool asValue) {
  if (asValue) {
    RValue v;
    v.flags = 0;
    switch (r.type) {
      case eVMT_DOUBLE: v.val = r.d; v.kind = VALUE_REAL; break;
      case eVMT_INT: v.v64 = 0; v.v32 = r.i; v.kind = VALUE_INT32; break;
      case eVMT_LONG: v.v64 = r.l; v.kind = VALUE_INT64; break;
      case eVMT_BOOL: v.val = r.b != 0 ? 1.0 : 0.0; v.kind = VALUE_REAL; break;
      default: v.v64 = 0; v.pString = r.s; v.kind = VALUE_STRING; break;
    }
    sp -= 16;
    VM_Store(sp, v);
    return sp;
  }
  switch (r.type) {
    case eVMT_DOUBLE: sp -= 8; VM_Store(sp, r.d); break;
    case eVMT_LONG: sp -= 8; VM_Store(sp, r.l); break;
    case eVMT_INT: sp -= 4; VM_Store(sp, r.i); break;
    case eVMT_BOOL: sp -= 4; VM_Store(sp, r.b); break;
    default: sp -= sizeof(char*); VM_Store(sp, r.s); break;
  }
  return sp;
}

#define VM_NEED(bytes)                                                          \
  do {                                                                          \
    if (__builtin_expect(ctx->pFloor - sp < ptrdiff_t(bytes), 0)) return VM_Underflow(ctx, sp); \
  } while (0)

// --- Arithmetic, logical and shift operations ----------------------------------

enum class Arith { Add, Sub, Mul, Div, Rem, Mod, And, Or, Xor, Shl, Shr };

struct ArithNames {
  const char* stringError;
  const char* executionError;
  const char* divideByZero;
};

const ArithNames& NamesOf(Arith op) {
  static const ArithNames kNames[] = {
      {"DoAdd :: Execution Error", "DoAdd :: Execution Error", nullptr},
      {"DoSub :: Execution Engine - Cannot operate on string type", "DoSub:: Execution Error", nullptr},
      {"DoMul :: Execution Error", "DoMul :: Execution Error", nullptr},
      {"DoDiv :: Execution Engine - Cannot operate on string type", "DoDiv :: Execution Error", "DoDiv :: Divide by zero"},
      {"DoRem :: Execution Engine - Cannot operate on string type", "DoRem :: Execution Error", "DoRem :: Divide by zero"},
      {"DoMod :: Execution Engine - Cannot operate on string type", "DoMod :: Execution Error", "DoMod :: Divide by zero"},
      {"DoAnd :: Execution Engine - Cannot operate on string type", "DoAnd :: Execution Error", nullptr},
      {"DoOr :: Execution Engine - Cannot operate on string type", "DoOr :: Execution Error", nullptr},
      {"DoXor :: Execution Engine - Cannot operate on string type", "DoXor :: Execution Error", nullptr},
      {"DoShl :: Execution Engine - Cannot operate on string type", "DoShl :: Execution Error", nullptr},
      {"DoShr :: Execution Engine - Cannot operate on string type", "DoShr :: Execution Error", nullptr},
  };
  return kNames[int(op)];
}

// A real divisor below 1e-10 in magnitude, or an integer divisor 0.
bool DivisorIsZero(const VMOperand& r) {
  if (r.type == eVMT_DOUBLE) return std::fabs(r.d) < kVMDivideEpsilon;
  return AsInt64(r) == 0;
}

// The string operations: concatenation and repetition. False when the pair
// does not fit the operation.
bool StringResult(Arith op, const VMOperand& l, const VMOperand& r, VMResult* out) {
  if (op == Arith::Add) {
    if (l.type != eVMT_STRING || r.type != eVMT_STRING) return false;
    const size_t ln = l.s != nullptr ? std::strlen(l.s) : 0;
    const size_t rn = r.s != nullptr ? std::strlen(r.s) : 0;
    char* text = static_cast<char*>(MemoryManager::Alloc(uint32_t(ln + rn + 1), __FILE__, __LINE__, false));
    if (ln != 0) std::memcpy(text, l.s, ln);
    if (rn != 0) std::memcpy(text + ln, r.s, rn);
    text[ln + rn] = '\0';
    out->type = eVMT_STRING;
    out->s = text;
    return true;
  }
  // Mul: a number on the left repeats the string on the right.
  if (r.type != eVMT_STRING || (l.type != eVMT_DOUBLE && l.type != eVMT_INT)) return false;
  const int64_t count = l.type == eVMT_DOUBLE ? TruncToInt64(l.d) : int64_t(l.i);
  // A text that no block can hold is refused rather than allocated.
  char* text = String_Repeat(r.s, count);
  if (text == nullptr) return false;
  out->type = eVMT_STRING;
  out->s = text;
  return true;
}

// The numeric pairs of every operation. Returns the error text, or null.
const char* NumberResult(Arith op, const VMOperand& l, const VMOperand& r, VMResult* out) {
  const ArithNames& names = NamesOf(op);
  if (op == Arith::And || op == Arith::Or || op == Arith::Xor) {
    if (l.type == eVMT_BOOL && r.type == eVMT_BOOL) {
      out->type = eVMT_BOOL;
      out->b = op == Arith::And  ? (l.b == 1 && r.b == 1)
               : op == Arith::Or ? (l.b == 1 || r.b == 1)
                                 : ((l.b != 0) != (r.b != 0));
      return nullptr;
    }
  }
  if (!IsNumber(l.type) || !IsNumber(r.type)) return names.executionError;
  const bool real = l.type == eVMT_DOUBLE || r.type == eVMT_DOUBLE;
  const bool wide = l.type == eVMT_LONG || r.type == eVMT_LONG;

  switch (op) {
    case Arith::Add:
    case Arith::Sub:
    case Arith::Mul:
      if (real) {
        const double a = AsReal(l), b = AsReal(r);
        out->type = eVMT_DOUBLE;
        out->d = op == Arith::Add ? a + b : op == Arith::Sub ? a - b : a * b;
      } else if (wide) {
        const int64_t a = AsInt64(l), b = AsInt64(r);
        out->type = eVMT_LONG;
        out->l = op == Arith::Add ? Add64(a, b) : op == Arith::Sub ? Sub64(a, b) : Mul64(a, b);
      } else {
        out->type = eVMT_INT;
        out->i = op == Arith::Add ? Add32(l.i, r.i) : op == Arith::Sub ? Sub32(l.i, r.i) : Mul32(l.i, r.i);
      }
      return nullptr;
    case Arith::Div:
      if (DivisorIsZero(r)) return names.divideByZero;
      if (real) {
        out->type = eVMT_DOUBLE;
        out->d = AsReal(l) / AsReal(r);
      } else if (wide) {
        out->type = eVMT_LONG;
        out->l = Quot64(AsInt64(l), AsInt64(r));
      } else {
        out->type = eVMT_INT;
        out->i = Quot32(l.i, r.i);
      }
      return nullptr;
    case Arith::Rem:  // the quotient of the integer division
      if (AsInt64(r) == 0) return names.divideByZero;
      if (real) {
        out->type = eVMT_DOUBLE;
        out->d = double(Quot64(AsInt64(l), AsInt64(r)));
      } else if (wide) {
        out->type = eVMT_LONG;
        out->l = Quot64(AsInt64(l), AsInt64(r));
      } else {
        out->type = eVMT_INT;
        out->i = Quot32(l.i, r.i);
      }
      return nullptr;
    case Arith::Mod:
      if (DivisorIsZero(r)) return names.divideByZero;
      if (real) {
        out->type = eVMT_DOUBLE;
        out->d = std::fmod(AsReal(l), AsReal(r));
      } else if (wide) {
        out->type = eVMT_LONG;
        out->l = Rem64(AsInt64(l), AsInt64(r));
      } else {
        out->type = eVMT_INT;
        out->i = Rem32(l.i, r.i);
      }
      return nullptr;
    case Arith::And:
    case Arith::Or:
    case Arith::Xor: {
      if (!real && !wide) {
        out->type = eVMT_INT;
        out->i = op == Arith::And ? (l.i & r.i) : op == Arith::Or ? (l.i | r.i) : (l.i ^ r.i);
        return nullptr;
      }
      const int64_t a = AsInt64(l), b = AsInt64(r);
      const int64_t v = op == Arith::And ? (a & b) : op == Arith::Or ? (a | b) : (a ^ b);
      if (real) {
        out->type = eVMT_DOUBLE;
        out->d = double(v);
      } else {
        out->type = eVMT_LONG;
        out->l = v;
      }
      return nullptr;
    }
    case Arith::Shl:
    case Arith::Shr: {
      if (!real && !wide) {
        const uint32_t count = uint32_t(r.i) & 0xFF;
        out->type = eVMT_INT;
        if (op == Arith::Shl) out->i = count >= 32 ? 0 : int32_t(uint32_t(l.i) << count);
        else out->i = count >= 32 ? (l.i < 0 ? -1 : 0) : (l.i >> count);
        return nullptr;
      }
      const int64_t a = AsInt64(l);
      const uint32_t count = uint32_t(AsInt64(r)) & 0xFF;
      int64_t v;
      if (op == Arith::Shl) v = count >= 64 ? 0 : int64_t(uint64_t(a) << count);
      else v = count >= 64 ? (a < 0 ? -1 : 0) : (a >> count);
      if (real) {
        out->type = eVMT_DOUBLE;
        out->d = double(v);
      } else {
        out->type = eVMT_LONG;
        out->l = v;
      }
      return nullptr;
    }
  }
  return names.executionError;
}

uint8_t* ArithGeneric(Arith op, uint32_t word, uint8_t* sp, VMRunContext* ctx) {
  const uint8_t t1 = VM_FirstType(word), t2 = VM_SecondType(word);
  const int32_t w1 = VM_ItemSize(t1), w2 = VM_ItemSize(t2);
  VM_NEED(w1 + w2);
  VMOperand r, l;
  const ValueRule rule = op == Arith::Mul ? ValueRule::Mul : ValueRule::Arith;
  const char* error = ReadOperand(sp, t1, rule, &r);
  const char* errorLeft = ReadOperand(sp + w1, t2, rule, &l);
  sp += w1 + w2;
  if (error == nullptr) error = errorLeft;

  VMResult result{};
  if (error == nullptr) {
    if (l.type == eVMT_STRING || r.type == eVMT_STRING) {
      if (op == Arith::Add || op == Arith::Mul) {
        if (!StringResult(op, l, r, &result)) error = NamesOf(op).executionError;
      } else {
        error = NamesOf(op).stringError;
      }
    } else {
      error = NumberResult(op, l, r, &result);
    }
  }
  ReleaseOperand(&r);
  ReleaseOperand(&l);
  if (error != nullptr) {
    VM_Error(ctx, "%s", error);
    return sp;
  }
  return PushResult(sp, result, t1 == eVMT_VARIABLE || t2 == eVMT_VARIABLE);
}

// The common pairs of add, sub and mul without leaving the fast path: two
// reals in values, a real value and an integer, two integers, two reals.
template <Arith kOp>
inline uint8_t* DoArith(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  if constexpr (kOp == Arith::Add || kOp == Arith::Sub || kOp == Arith::Mul) {
    const uint32_t types = (word >> 16) & 0xFF;  // second << 4 | first
    auto apply = [](double a, double b) {
      return kOp == Arith::Add ? a + b : kOp == Arith::Sub ? a - b : a * b;
    };
    if (types == ((eVMT_VARIABLE << 4) | eVMT_VARIABLE)) {
      if (ctx->pFloor - sp >= 32) {
        RValue r = VM_Load<RValue>(sp), l = VM_Load<RValue>(sp + 16);
        if (RValue_Kind(&r) == VALUE_REAL && RValue_Kind(&l) == VALUE_REAL) {
          l.val = apply(l.val, r.val);
          l.flags = 0;
          sp += 16;
          VM_Store(sp, l);
          return sp;
        }
      }
    } else if (types == ((eVMT_VARIABLE << 4) | eVMT_INT)) {
      if (ctx->pFloor - sp >= 20) {
        RValue l = VM_Load<RValue>(sp + 4);
        if (RValue_Kind(&l) == VALUE_REAL) {
          l.val = apply(l.val, double(VM_Load<int32_t>(sp)));
          l.flags = 0;
          sp += 4;
          VM_Store(sp, l);
          return sp;
        }
      }
    } else if (types == ((eVMT_INT << 4) | eVMT_INT)) {
      VM_NEED(8);
      const int32_t r = VM_Load<int32_t>(sp), l = VM_Load<int32_t>(sp + 4);
      sp += 4;
      VM_Store(sp, kOp == Arith::Add ? Add32(l, r) : kOp == Arith::Sub ? Sub32(l, r) : Mul32(l, r));
      return sp;
    } else if (types == ((eVMT_DOUBLE << 4) | eVMT_DOUBLE)) {
      VM_NEED(16);
      const double r = VM_Load<double>(sp), l = VM_Load<double>(sp + 8);
      sp += 8;
      VM_Store(sp, apply(l, r));
      return sp;
    }
  }
  return ArithGeneric(kOp, word, sp, ctx);
}

// --- Unary operations ------------------------------------------------------------

uint8_t* DoNeg(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  const uint8_t t = VM_FirstType(word);
  VM_NEED(VM_ItemSize(t));
  switch (t) {
    case eVMT_DOUBLE: VM_Store(sp, -VM_Load<double>(sp)); return sp;
    case eVMT_FLOAT: VM_Store(sp, -VM_Load<float>(sp)); return sp;
    case eVMT_INT: VM_Store(sp, Sub32(0, VM_Load<int32_t>(sp))); return sp;
    case eVMT_LONG: VM_Store(sp, Sub64(0, VM_Load<int64_t>(sp))); return sp;
    case eVMT_STRING: VM_Error(ctx, "DoNeg :: Execution Engine - Cannot operate on string type"); return sp;
    case eVMT_VARIABLE: break;
    default: return sp;
  }
  RValue v = VM_Load<RValue>(sp);
  switch (RValue_Kind(&v)) {
    case VALUE_REAL: v.val = -v.val; break;
    case VALUE_INT32: v.v32 = Sub32(0, v.v32); break;
    case VALUE_INT64: v.v64 = Sub64(0, v.v64); break;
    case VALUE_STRING: VM_Error(ctx, "DoNeg :: Execution Engine - Cannot operate on string type"); return sp;
    case VALUE_UNDEFINED: VM_Error(ctx, "undefined value"); return sp;
    case VALUE_PTR: VM_Error(ctx, "illegal pointer use"); return sp;
    case VALUE_ARRAY: VM_Error(ctx, "illegal array use"); return sp;
    default: VM_Error(ctx, "Malformed variable"); return sp;
  }
  VM_Store(sp, v);
  return sp;
}

uint8_t* DoNot(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  const uint8_t t = VM_FirstType(word);
  VM_NEED(VM_ItemSize(t));
  switch (t) {
    case eVMT_BOOL: VM_Store<uint32_t>(sp, VM_Load<uint32_t>(sp) == 0 ? 1u : 0u); return sp;
    case eVMT_INT: VM_Store(sp, ~VM_Load<int32_t>(sp)); return sp;
    case eVMT_LONG: VM_Store(sp, ~VM_Load<int64_t>(sp)); return sp;
    case eVMT_DOUBLE: VM_Store(sp, double(~TruncToInt64(VM_Load<double>(sp)))); return sp;
    case eVMT_FLOAT: VM_Store(sp, float(~TruncToInt32(VM_Load<float>(sp)))); return sp;
    case eVMT_STRING: VM_Error(ctx, "DoNot :: Execution Engine - Cannot operate on string type"); return sp;
    case eVMT_VARIABLE: break;
    default: return sp;
  }
  RValue v = VM_Load<RValue>(sp);
  switch (RValue_Kind(&v)) {
    case VALUE_REAL: v.val = double(~TruncToInt64(v.val)); break;
    case VALUE_INT32: v.v32 = ~v.v32; break;
    case VALUE_INT64: v.v64 = ~v.v64; break;
    case VALUE_STRING: VM_Error(ctx, "DoNot :: Execution Engine - Cannot operate on string type"); return sp;
    case VALUE_UNDEFINED: VM_Error(ctx, "undefined value"); return sp;
    case VALUE_PTR: VM_Error(ctx, "illegal pointer use"); return sp;
    case VALUE_ARRAY: VM_Error(ctx, "illegal array use"); return sp;
    default: VM_Error(ctx, "Malformed variable"); return sp;
  }
  VM_Store(sp, v);
  return sp;
}

// --- Comparisons -------------------------------------------------------------------

// The outcome of an exact comparison (sign of left - right) by opcode.
inline uint32_t CompareSign(uint8_t op, int sign) {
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
inline uint32_t CompareReal(uint8_t op, double d) {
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
inline int SignOf(T a, T b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

uint8_t* SetGeneric(uint32_t word, uint8_t* sp, VMRunContext* ctx) {
  const uint8_t op = VM_Opcode(word);
  const uint8_t t1 = VM_FirstType(word), t2 = VM_SecondType(word);
  const int32_t w1 = VM_ItemSize(t1), w2 = VM_ItemSize(t2);
  VM_NEED(w1 + w2);
  VMOperand r, l;
  const char* error = ReadOperand(sp, t1, ValueRule::Set, &r);
  const char* errorLeft = ReadOperand(sp + w1, t2, ValueRule::Set, &l);
  sp += w1 + w2;
  if (error == nullptr) error = errorLeft;

  uint32_t outcome = 0;
  if (error == nullptr) {
    const uint8_t a = l.type, b = r.type;
    if (IsNumber(a) && IsNumber(b) && (a != eVMT_INT || b != eVMT_INT)) {
      double d;
      if (a == eVMT_DOUBLE || b == eVMT_DOUBLE) {
        d = AsReal(l) - AsReal(r);
      } else {
        // 64-bit integers: the exact difference, so no wrap changes its sign.
        d = double(__int128(AsInt64(l)) - __int128(AsInt64(r)));
      }
      outcome = CompareReal(op, d);
    } else if ((a == eVMT_INT || a == eVMT_BOOL) && (b == eVMT_INT || b == eVMT_BOOL)) {
      const int32_t x = a == eVMT_INT ? l.i : int32_t(l.b);
      const int32_t y = b == eVMT_INT ? r.i : int32_t(r.b);
      outcome = CompareSign(op, SignOf(x, y));
    } else if ((a == eVMT_DOUBLE && b == eVMT_BOOL) || (a == eVMT_BOOL && b == eVMT_DOUBLE)) {
      const double x = a == eVMT_DOUBLE ? l.d : double(l.b);
      const double y = b == eVMT_DOUBLE ? r.d : double(r.b);
      outcome = CompareSign(op, SignOf(TruncToInt32(x - y), 0));
    } else if (a == eVMT_STRING && b == eVMT_STRING) {
      int c;
      if (l.s == nullptr || r.s == nullptr) {
        const char* other = l.s == nullptr ? r.s : l.s;
        c = (other == nullptr || other[0] == '\0') ? 0 : 1;
      } else {
        c = std::strcmp(l.s, r.s);
      }
      outcome = CompareSign(op, c < 0 ? -1 : c > 0 ? 1 : 0);
      // One block held by both operands is released once.
      if (l.s == r.s) {
        if (l.isValue) l.value.kind = VALUE_UNDEFINED;
        else l.type = eVMT_BOOL;
      }
    } else if ((a == eVMT_STRING && b == eVMT_BOOL) || (a == eVMT_BOOL && b == eVMT_STRING)) {
      const int32_t x = a == eVMT_STRING ? (l.s != nullptr) : int32_t(l.b);
      const int32_t y = b == eVMT_STRING ? (r.s != nullptr) : int32_t(r.b);
      outcome = CompareSign(op, SignOf(x, y));
    } else {
      error = "DoSet :: Invalid comparison type";
    }
  }
  ReleaseOperand(&r);
  ReleaseOperand(&l);
  if (error != nullptr) {
    VM_Error(ctx, "%s", error);
    return sp;
  }
  sp -= 4;
  VM_Store(sp, outcome);
  return sp;
}

inline uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  const uint32_t types = (word >> 16) & 0xFF;
  if (types == ((eVMT_VARIABLE << 4) | eVMT_INT)) {
    if (ctx->pFloor - sp >= 20) {
      const RValue l = VM_Load<RValue>(sp + 4);
      if (RValue_Kind(&l) == VALUE_REAL) {
        const double d = l.val - double(VM_Load<int32_t>(sp));
        sp += 16;
        VM_Store(sp, CompareReal(VM_Opcode(word), d));
        return sp;
      }
    }
  } else if (types == ((eVMT_INT << 4) | eVMT_INT)) {
    VM_NEED(8);
    const int32_t r = VM_Load<int32_t>(sp), l = VM_Load<int32_t>(sp + 4);
    sp += 4;
    VM_Store(sp, CompareSign(VM_Opcode(word), SignOf(l, r)));
    return sp;
  } else if (types == ((eVMT_VARIABLE << 4) | eVMT_VARIABLE)) {
    if (ctx->pFloor - sp >= 32) {
      const RValue r = VM_Load<RValue>(sp), l = VM_Load<RValue>(sp + 16);
      if (RValue_Kind(&l) == VALUE_REAL && RValue_Kind(&r) == VALUE_REAL) {
        sp += 28;
        VM_Store(sp, CompareReal(VM_Opcode(word), l.val - r.val));
        return sp;
      }
    }
  }
  return SetGeneric(word, sp, ctx);
}

// --- Conversion ----------------------------------------------------------------------

uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  const uint8_t from = VM_FirstType(word), to = VM_SecondType(word);
  const int32_t width = VM_ItemSize(from);
  VM_NEED(width);

  // The common forms first: a value tested as a truth value, an integer or a
  // truth value made a value.
  if (from == eVMT_VARIABLE && to == eVMT_BOOL) {
    const RValue v = VM_Load<RValue>(sp);
    if (RValue_Kind(&v) == VALUE_REAL) {
      sp += 12;
      VM_Store<uint32_t>(sp, v.val > 0.5 ? 1u : 0u);
      return sp;
    }
  } else if ((from == eVMT_INT || from == eVMT_BOOL) && to == eVMT_VARIABLE) {
    const RValue v =
        VM_RealValue(from == eVMT_INT ? double(VM_Load<int32_t>(sp)) : (VM_Load<uint32_t>(sp) != 0 ? 1.0 : 0.0));
    sp -= 12;
    VM_Store(sp, v);
    return sp;
  }

  VMOperand src;
  src.isValue = false;
  src.type = from;
  const char* error = nullptr;
  if (from == eVMT_VARIABLE) {
    src.isValue = true;
    src.value = VM_Load<RValue>(sp);
    switch (RValue_Kind(&src.value)) {
      case VALUE_REAL: src.type = eVMT_DOUBLE; src.d = src.value.val; break;
      case VALUE_STRING: src.type = eVMT_STRING; src.s = src.value.pString; break;
      case VALUE_INT64: src.type = eVMT_LONG; src.l = src.value.v64; break;
      case VALUE_INT32: src.type = eVMT_INT; src.i = src.value.v32; break;
      case VALUE_UNDEFINED: src.type = eVMT_BOOL; src.b = uint32_t(src.value.v32); break;
      case VALUE_PTR: error = "illegal pointer use"; break;
      case VALUE_ARRAY: error = "illegal array use"; break;
      default: error = "Malformed variable"; break;
    }
    if (error == nullptr && to == eVMT_VARIABLE) error = "DoConv :: Execution Error";
  } else {
    (void)ReadOperand(sp, from, ValueRule::Arith, &src);
    // The same type on both sides is no conversion, except a truth value.
    if (from == to && from != eVMT_BOOL) error = "DoConv :: Execution Error";
  }
  if (error == nullptr && src.type == kTypeBad) error = "DoConv :: Execution Error";

  // Build the converted item. A value source whose kind already is the
  // target type passes through unchanged.
  union {
    double d;
    float f;
    int32_t i;
    int64_t l;
    uint32_t b;
    char* s;
  } out{};
  RValue outValue{};
  bool textHandedOver = false;
  if (error == nullptr) {
    const uint8_t t = src.type;
    switch (to) {
      case eVMT_DOUBLE:
        switch (t) {
          case eVMT_DOUBLE: out.d = src.d; break;
          case eVMT_FLOAT: out.d = double(TruncToInt64(src.f)); break;
          case eVMT_INT: out.d = double(src.i); break;
          case eVMT_LONG: out.d = double(src.l); break;
          case eVMT_BOOL: out.d = src.b != 0 ? 1.0 : 0.0; break;
          case eVMT_STRING: out.d = TextToReal(src.s); break;
          default: error = "DoConv :: Execution Error"; break;
        }
        break;
      case eVMT_FLOAT:
        switch (t) {
          case eVMT_DOUBLE: out.f = float(src.d); break;
          case eVMT_INT: out.f = float(src.i); break;
          case eVMT_LONG: out.f = float(src.l); break;
          case eVMT_BOOL: out.f = src.b != 0 ? 1.0f : 0.0f; break;
          case eVMT_STRING: out.f = float(TextToReal(src.s)); break;
          default: error = "DoConv :: Execution Error"; break;
        }
        break;
      case eVMT_INT:
        switch (t) {
          case eVMT_DOUBLE: out.i = TruncToInt32(src.d); break;
          case eVMT_FLOAT: out.i = TruncToInt32(src.f); break;
          case eVMT_INT: out.i = src.i; break;
          case eVMT_LONG: out.i = int32_t(uint32_t(uint64_t(src.l))); break;
          case eVMT_BOOL: out.i = src.b != 0 ? 1 : 0; break;
          case eVMT_STRING: out.i = TextToInt32(src.s); break;
          default: error = "DoConv :: Execution Error"; break;
        }
        break;
      case eVMT_LONG:
        switch (t) {
          case eVMT_DOUBLE: out.l = TruncToInt64(src.d); break;
          case eVMT_FLOAT: out.l = TruncToInt64(src.f); break;
          case eVMT_INT: out.l = src.i; break;
          case eVMT_LONG: out.l = src.l; break;
          case eVMT_BOOL: out.l = src.b != 0 ? 1 : 0; break;
          case eVMT_STRING: out.l = TextToInt32(src.s); break;
          default: error = "DoConv :: Execution Error"; break;
        }
        break;
      case eVMT_BOOL:
        switch (t) {
          case eVMT_DOUBLE: out.b = src.d > 0.5; break;
          case eVMT_FLOAT: out.b = src.f > 0.5f; break;
          case eVMT_INT: out.b = src.i > 0; break;
          case eVMT_LONG: out.b = src.l > 0; break;
          case eVMT_BOOL: out.b = src.b != 0; break;
          case eVMT_STRING: out.b = src.s != nullptr && std::strcmp(src.s, "true") == 0; break;
          default: error = "DoConv :: Execution Error"; break;
        }
        break;
      case eVMT_STRING:
        switch (t) {
          case eVMT_DOUBLE: out.s = FormatText("%g", src.d); break;
          case eVMT_FLOAT: out.s = FormatText("%g", double(src.f)); break;
          case eVMT_INT: out.s = FormatText("%d", src.i); break;
          case eVMT_LONG: out.s = FormatText("%lld", static_cast<long long>(src.l)); break;
          case eVMT_BOOL: out.s = NewText(src.b != 0 ? "true" : "false"); break;
          case eVMT_STRING: out.s = src.s; textHandedOver = true; break;
          default: error = "DoConv :: Execution Error"; break;
        }
        break;
      case eVMT_VARIABLE:
        outValue.kind = VALUE_REAL;
        switch (t) {
          case eVMT_DOUBLE: outValue.val = src.d; break;
          case eVMT_FLOAT: outValue.val = double(src.f); break;
          case eVMT_INT: outValue.val = double(src.i); break;
          case eVMT_LONG: outValue.val = double(src.l); break;
          case eVMT_BOOL: outValue.val = src.b != 0 ? 1.0 : 0.0; break;
          case eVMT_STRING:
            outValue.pString = src.s;
            outValue.kind = VALUE_STRING;
            textHandedOver = true;
            break;
          default: error = "DoConv :: Execution Error"; break;
        }
        break;
      default: error = "DoConv :: Execution Error"; break;
    }
  }
  sp += width;
  if (!textHandedOver) ReleaseOperand(&src);
  if (error != nullptr) {
    VM_Error(ctx, "%s", error);
    return sp;
  }
  switch (to) {
    case eVMT_DOUBLE: sp -= 8; VM_Store(sp, out.d); break;
    case eVMT_LONG: sp -= 8; VM_Store(sp, out.l); break;
    case eVMT_FLOAT: sp -= 4; VM_Store(sp, out.f); break;
    case eVMT_INT: sp -= 4; VM_Store(sp, out.i); break;
    case eVMT_BOOL: sp -= 4; VM_Store(sp, out.b); break;
    case eVMT_STRING: sp -= sizeof(char*); VM_Store(sp, out.s); break;
    default: sp -= 16; VM_Store(sp, outValue); break;
  }
  return sp;
}

// --- Variables ----------------------------------------------------------------------

const char* ObjectNameOf(int32_t index) {
  return g_CodeErrorHooks.objectName != nullptr ? g_CodeErrorHooks.objectName(index) : "<undefined>";
}

// The id of the instance running the code, for error reports (-1 without one).
int32_t SelfId(const VMRunContext* ctx) {
  const VariableWorld* const world = g_pVariableWorld;
  if (ctx->pSelf == nullptr || world == nullptr || world->instanceId == nullptr) return eVMI_SELF;
  return world->instanceId(ctx->pSelf);
}

// The instance a variable reference names, with the index and instance taken
// from the stack where the reference says so. False on a stack underflow.
struct VarRef {
  int32_t id;
  int32_t index;
  int32_t instance;
};
inline bool TakeVarRef(uint32_t word, uint32_t ref, uint8_t** psp, VMRunContext* ctx, VarRef* out) {
  uint8_t* sp = *psp;
  const ptrdiff_t need = ((ref & kVarRefNoIndex) ? 0 : 4) + ((ref & kVarRefImmediate) ? 0 : 4);
  if (ctx->pFloor - sp < need) return false;
  out->id = int32_t(ref & kVarRefIdMask);
  out->index = ARRAY_INDEX_NO_INDEX;
  if ((ref & kVarRefNoIndex) == 0) {
    out->index = VM_Load<int32_t>(sp);
    sp += 4;
  }
  if (ref & kVarRefImmediate) {
    out->instance = VM_RefInstance(word, ref);
  } else {
    out->instance = VM_Load<int32_t>(sp);
    sp += 4;
  }
  *psp = sp;
  return true;
}

uint8_t* PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx) {
  VarRef ref;
  if (!TakeVarRef(word, VM_Load<uint32_t>(operand), &sp, ctx, &ref)) return VM_Underflow(ctx, sp);
  RValue out = VM_RealValue(0.0);
  VariableNotFound = 0;
  ArrayIndexError.flag = 0;
  int ok;
  switch (ref.instance) {
    case eVMI_SELF: ok = Variable_GetValue(ctx->pSelf, ref.id, ref.index, &out); break;
    case eVMI_OTHER: ok = Variable_GetValue(ctx->pOther, ref.id, ref.index, &out); break;
    case eVMI_GLOBAL: ok = Variable_GetGlobal(ref.id, ref.index, &out); break;
    case eVMI_GLOBALVAR:
      ok = Variable_IsGlobal(ref.id) == 1 ? Variable_GetGlobal(ref.id, ref.index, &out)
                                          : Variable_GetValue(ctx->pSelf, ref.id, ref.index, &out);
      break;
    case eVMI_LOCAL: ok = ctx->pLocals != nullptr ? ctx->pLocals->Get(ref.id, ref.index, &out) : 0; break;
    case eVMI_LOCALVAR: {
      // One lookup: a local the map holds is read as CVariableList::Get reads it.
      VariableEntry* const entry = ctx->pLocals != nullptr ? ctx->pLocals->Find(ref.id) : nullptr;
      ok = entry != nullptr && RValue_GetArrayElement(&out, &entry->value, ref.index);
      if (!ok) ok = Variable_GetValue(ctx->pSelf, ref.id, ref.index, &out);
      break;
    }
    case eVMI_NOONE:
      ok = 0;
      VariableNotFound = 1;
      break;
    default: ok = Variable_GetByTarget(ref.instance, ref.id, ref.index, &out); break;
  }
  if (!ok) {
    RValue_Free(&out);
    const char* name = Variable_GetName(ref.id);
    if (ArrayIndexError.flag) {
      VM_Error(ctx, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
               ArrayIndexError.row, ArrayIndexError.column, ArrayIndexError.rowCount, ArrayIndexError.rowLength,
               ref.instance, name, ref.id, ref.index);
    } else if (VariableNotFound) {
      VM_Error(ctx, "Unable to find any instance for object index '%d' name '%s'", ref.instance,
               ObjectNameOf(ref.instance));
    } else {
      const int32_t instance =
          ref.instance == eVMI_SELF ? SelfId(ctx) : ref.instance;
      VM_Error(ctx, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", instance, name, ref.id, ref.index);
    }
    return sp;
  }
  sp -= 16;
  VM_Store(sp, out);
  return sp;
}

// A popped item made a value for a store: the value owns what the item held.
bool MakeValue(uint8_t type, const uint8_t* p, RValue* out) {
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

// pop form 15: the top item of the second type changes place with the K bytes
// beneath it, then the stack pointer moves by the immediate's second byte.
uint8_t* StackExchange(uint32_t word, uint8_t* sp, VMRunContext* ctx) {
  const int32_t size = VM_ItemSize(VM_SecondType(word));
  const int32_t below = int32_t(int8_t(word & 0xFF)) * 4;
  const int32_t move = int32_t(int8_t((word >> 8) & 0xFF)) * 4;
  if (below < 0) {
    VM_Malformed(ctx, "stack exchange over a negative distance");
    return sp;
  }
  VM_NEED(size + below);
  if (move > 0) VM_NEED(move);
  uint8_t saved[16];
  std::memcpy(saved, sp, size_t(size));
  std::memmove(sp, sp + size, size_t(below));
  std::memcpy(sp + below, saved, size_t(size));
  return sp + move;
}

uint8_t* PopVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx) {
  const uint8_t form = VM_FirstType(word);
  if (form == eVMT_ERROR) return StackExchange(word, sp, ctx);
  if (form != eVMT_VARIABLE && form != eVMT_INT) {
    VM_Error(ctx, "Pop :: Execution Error - Instruction malformed");
    return sp;
  }
  const uint8_t valueType = VM_SecondType(word);
  const int32_t valueSize = VM_ItemSize(valueType);
  const uint32_t refWord = VM_Load<uint32_t>(operand);
  RValue value;
  bool made;
  VarRef ref;
  if (form == eVMT_INT) {  // the value first, then index and instance
    VM_NEED(valueSize);
    made = MakeValue(valueType, sp, &value);
    sp += valueSize;
    if (!TakeVarRef(word, refWord, &sp, ctx, &ref)) {
      if (made) RValue_Free(&value);
      return VM_Underflow(ctx, sp);
    }
  } else {
    if (!TakeVarRef(word, refWord, &sp, ctx, &ref)) return VM_Underflow(ctx, sp);
    VM_NEED(valueSize);
    made = MakeValue(valueType, sp, &value);
    sp += valueSize;
  }
  if (!made) {
    VM_Error(ctx, "Pop :: Execution Engine");
    return sp;
  }

  ArrayIndexError.flag = 0;
  int ok = 1;
  switch (ref.instance) {
    case eVMI_SELF: ok = Variable_SetValue(ctx->pSelf, ref.id, ref.index, &value); break;
    case eVMI_OTHER: ok = Variable_SetValue(ctx->pOther, ref.id, ref.index, &value); break;
    case eVMI_GLOBAL: Variable_SetGlobal(ref.id, ref.index, &value); break;
    case eVMI_GLOBALVAR:
      if (Variable_IsGlobal(ref.id) == 1) Variable_SetGlobal(ref.id, ref.index, &value);
      else ok = Variable_SetValue(ctx->pSelf, ref.id, ref.index, &value);
      break;
    case eVMI_LOCAL:
      if (ctx->pLocals != nullptr) ctx->pLocals->Set(ref.id, ref.index, &value);
      else ok = 0;
      break;
    case eVMI_LOCALVAR: {
      VariableEntry* const entry = ctx->pLocals != nullptr ? ctx->pLocals->Find(ref.id) : nullptr;
      if (entry != nullptr) RValue_SetIndexed(&entry->value, &value, ref.index);
      else if (ctx->pSelf != nullptr) ok = Variable_SetValue(ctx->pSelf, ref.id, ref.index, &value);
      break;
    }
    default:
      if (ref.instance < 0) {
        VM_Error(ctx, "Pop :: Execution Error - Variable references invalid object (%d).%s", ref.instance,
                 Variable_GetName(ref.id));
        RValue_Free(&value);
        return sp;
      }
      ok = Variable_SetByTarget(ref.instance, ref.id, ref.index, &value);
      break;
  }
  // A store at a negative row or column stores nothing and says so only
  // through the flag.
  if (!ok || ArrayIndexError.flag) {
    if (ArrayIndexError.flag) {
      VM_Error(ctx, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
               ArrayIndexError.row, ArrayIndexError.column, ArrayIndexError.rowCount, ArrayIndexError.rowLength,
               ref.instance, Variable_GetName(ref.id), ref.id, ref.index);
    } else {
      VM_Error(ctx, "Pop :: Execution Error - Variable set failed %s - read only variable?",
               Variable_GetName(ref.id));
    }
  }
  VM_DropValue(&value);
  return sp;
}

// --- Push, dup, popz and break -----------------------------------------------------

uint8_t* PushString(const char* text, uint8_t* sp) {
  sp -= sizeof(char*);
  VM_Store(sp, text != nullptr ? NewText(text) : static_cast<char*>(nullptr));
  return sp;
}

inline uint8_t* DoPush(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx) {
  switch (VM_FirstType(word)) {
    case eVMT_ERROR:
      sp -= 4;
      VM_Store<int32_t>(sp, VM_Immediate(word));
      return sp;
    case eVMT_VARIABLE: return PushVariable(word, sp, operand, ctx);
    case eVMT_DOUBLE:
    case eVMT_LONG:
      sp -= 8;
      std::memcpy(sp, operand, 8);
      return sp;
    case eVMT_FLOAT:
    case eVMT_INT:
    case eVMT_BOOL:
      sp -= 4;
      std::memcpy(sp, operand, 4);
      return sp;
    case eVMT_STRING: {
      // Checked before the unit ran: the operand names a string of the game
      // file or of code compiled at run time.
      const char* text = Code_String_Text(VM_Load<uint32_t>(operand));
      return PushString(text != nullptr ? text : "", sp);
    }
    case eVMT_DBGSTRING: {
      const uint32_t index = VM_Load<uint32_t>(operand);
      if (g_ppVMDebugStrings == nullptr || index >= uint32_t(g_VMDebugStringCount)) {
        VM_Malformed(ctx, "debugger string index out of range");
        return sp;
      }
      return PushString(g_ppVMDebugStrings[index], sp);
    }
    default:
      VM_Malformed(ctx, "push of an unknown type");
      return sp;
  }
}

uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  const int32_t count = int32_t(VM_Immediate(word)) + 1;
  if (count < 1) return sp;
  const uint8_t t = VM_FirstType(word);
  switch (t) {
    case eVMT_DOUBLE:
    case eVMT_LONG:
    case eVMT_FLOAT:
    case eVMT_INT:
    case eVMT_BOOL: {
      const int32_t bytes = count * (t == eVMT_DOUBLE || t == eVMT_LONG ? 8 : 4);
      VM_NEED(bytes);
      sp = VM_EnsureStack(ctx, sp, bytes);
      if (ctx->stopped) return sp;
      std::memcpy(sp - bytes, sp, size_t(bytes));
      return sp - bytes;
    }
    case eVMT_VARIABLE: {
      VM_NEED(16);
      sp = VM_EnsureStack(ctx, sp, 16 * count);
      if (ctx->stopped) return sp;
      const RValue top = VM_Load<RValue>(sp);
      for (int32_t k = 0; k < count; ++k) {
        RValue copy;
        copy.flags = top.flags;
        RValue_Copy(&copy, &top);
        sp -= 16;
        VM_Store(sp, copy);
      }
      return sp;
    }
    case eVMT_STRING: {
      VM_NEED(sizeof(char*));
      sp = VM_EnsureStack(ctx, sp, int32_t(sizeof(char*)) * count);
      if (ctx->stopped) return sp;
      const char* const text = VM_Load<char*>(sp);
      for (int32_t k = 0; k < count; ++k) sp = PushString(text, sp);
      return sp;
    }
    default: return sp;
  }
}

uint8_t* DoBreak(uint32_t word, uint8_t* sp, VMRunContext* ctx) {
  const uint32_t immediate = word & 0xFFFF;
  if (immediate == kVMBreakArrayCheck) {
    VM_NEED(4);
    const int32_t index = VM_Load<int32_t>(sp);
    if (index < 0) VM_Error(ctx, "Array index must be +'ve");
    else if (index >= kArrayIndexLimit) VM_Error(ctx, "Array index must be < %d", kArrayIndexLimit);
    return sp;
  }
  if (immediate == 0 && g_pVMBreakTrap != nullptr) return g_pVMBreakTrap(ctx, sp);
  return sp;
}

inline uint8_t* DoPopz(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  if (VM_Opcode(word) == eVM_BREAK) return DoBreak(word, sp, ctx);
  switch (VM_FirstType(word)) {
    case eVMT_DOUBLE:
    case eVMT_LONG: VM_NEED(8); return sp + 8;
    case eVMT_FLOAT:
    case eVMT_INT:
    case eVMT_BOOL: VM_NEED(4); return sp + 4;
    case eVMT_STRING:
      VM_NEED(sizeof(char*));
      MemoryManager::Free(VM_Load<char*>(sp));
      return sp + sizeof(char*);
    case eVMT_VARIABLE: {
      VM_NEED(16);
      RValue v = VM_Load<RValue>(sp);
      VM_DropValue(&v);
      return sp + 16;
    }
    default: return sp;
  }
}

// --- Branches --------------------------------------------------------------------------

// Checked before the unit ran: the target is an instruction of the unit or its end.
inline uint8_t* DoB(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  VM_TakeBranch(word, ctx);
  return sp;
}
inline uint8_t* DoBt(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  VM_NEED(4);
  if (VM_Load<uint32_t>(sp) != 0) VM_TakeBranch(word, ctx);
  return sp + 4;
}
inline uint8_t* DoBf(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  VM_NEED(4);
  if (VM_Load<uint32_t>(sp) == 0) VM_TakeBranch(word, ctx);
  return sp + 4;
}

inline uint8_t* DoPop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx) {
  return PopVariable(word, sp, operand, ctx);
}

// --- Errors routed from the value operations ------------------------------------------

void ReportFatalText(const char* text) { VM_ReportFatalError("%s", text); }

// Ends the unit at once: the loop stops without unwinding script frames.
void StopUnit(VMRunContext* ctx) {
  if (ctx == nullptr) return;
  ctx->position = VM_CodeSizeOf(ctx);
  ctx->callDepth = 0;
  ctx->stopped = true;
}

}  // namespace

// --- Errors --------------------------------------------------------------------------------

void VM_Error(VMContext* context, const char* format, ...) {
  VMRunContext* const ctx = static_cast<VMRunContext*>(context);
  if (g_ErrorState.errorCapture) {
    StopUnit(ctx);
    g_ErrorState.codeError = 1;
    return;
  }
  char text[kVMErrorSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (g_ErrorState.errorCapture) {
    StopUnit(ctx);
    g_ErrorState.codeError = 1;
    return;
  }
  // The report reads the context as it stands: the position and the call
  // stack of the failing instruction.
  Code_RuntimeError(text, true);
  Code_EndGame(-1);
  StopUnit(ctx);
  // Loops of the fast paths end at their next branch (L_Budget).
  g_VMBranchBudget = 0;
}

void VM_ReportFatalError(const char* format, ...) {
  if (g_ErrorState.errorCapture) {
    g_ErrorState.codeError = 1;
    return;
  }
  char text[kVMErrorSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Code_RuntimeError(text, true);
  // A fatal error is a failure: the process never ends with 0 here.
  Code_EndGame(-1);
  StopUnit(static_cast<VMRunContext*>(g_VMState.pCurrentContext));
  g_VMBranchBudget = 0;
}

void VM_Malformed(VMRunContext* ctx, const char* what) {
  VM_Error(ctx, "Malformed bytecode :: %s at offset %d in %s", what, VM_InstructionOffset(ctx),
           ctx->pUnit->pName != nullptr ? ctx->pUnit->pName : "<unknown>");
}

uint8_t* VM_Underflow(VMRunContext* ctx, uint8_t* sp) {
  VM_Malformed(ctx, "stack underflow");
  return sp;
}

// --- The value stack -------------------------------------------------------------------------

uint8_t* VM_GrowStack(VMRunContext* ctx, uint8_t* sp, int32_t bytes) {
  const int64_t wanted = int64_t(bytes) + kVMStackReserve;
  uint8_t* const oldEnd = VM_RegionEnd(ctx);
  const int64_t used = oldEnd - sp;
  // The region doubles, so deep recursion copies the stack a few times only.
  int64_t size = ctx->stackSize;
  while (size - used < wanted) size += size > kVMStackChunk ? size : kVMStackChunk;
  if (size > kVMMaxStackSize) {
    VM_Malformed(ctx, "the value stack overflows");
    return sp;
  }
  // Items keep their distance from the top; pointers into the stack move
  // with them.
  uint8_t* const base = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, false));
  uint8_t* const end = base + size;
  std::memcpy(end - used, sp, size_t(used));
  const ptrdiff_t delta = end - oldEnd;
  sp += delta;
  ctx->pFrame += delta;
  ctx->pFloor += delta;
  MemoryManager::Free(ctx->pHeapStack);
  ctx->pHeapStack = base;
  ctx->pStackBase = base;
  ctx->stackSize = int32_t(size);
  return sp;
}

void VM_ReleaseWithFrames(VMRunContext* ctx, const uint8_t* stopAt) {
  const uint8_t* const top = VM_StackTop(ctx);
  const uint8_t* floor = ctx->pFloor;
  while (floor != top && floor != stopAt) {
    const int64_t marker = VM_Load<int64_t>(floor);
    int32_t previous;
    if (VM_IsCallRecord(floor)) {
      floor += VM_Load<VMCallRecord>(floor).callerFloor;
      continue;
    } else if (marker == kVMWithList) {
      MemoryManager::Free(VM_Load<void*>(floor + 2 * kVMWithSlot));
      previous = int32_t(VM_Load<int64_t>(floor + 5 * kVMWithSlot));
    } else if (marker == kVMWithEnd) {
      previous = int32_t(VM_Load<int64_t>(floor + 3 * kVMWithSlot));
    } else {
      previous = int32_t(VM_Load<int64_t>(floor + 4 * kVMWithSlot));
    }
    floor = VM_AtDistance(ctx, previous);
  }
}

// --- The dispatch loop ---------------------------------------------------------------------

namespace {

using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx);

// The handlers of the bytecode by the opcode's low 5 bits.
const VMHandler kHandlers[32] = {
    DoPush,           DoPop,           DoDup,           DoConv,          DoArith<Arith::Mul>, DoArith<Arith::Div>,
    DoArith<Arith::Rem>, DoArith<Arith::Mod>, DoArith<Arith::Add>, DoArith<Arith::Sub>, DoArith<Arith::And>,
    DoArith<Arith::Or>, DoArith<Arith::Xor>, DoNeg,       DoNot,           DoArith<Arith::Shl>, DoArith<Arith::Shr>,
    DoSet,            DoSet,           DoSet,           DoSet,           DoSet,              DoSet,
    DoB,              DoBt,            DoBf,            DoCall,          DoPushEnv,          DoPopEnv,
    DoRet,            DoExit,          DoPopz,
};

constexpr int32_t kFirstMapId = 10000;

#define VM_INLINE inline __attribute__((always_inline))

// A value written to the stack as two 8-byte stores: the next instruction
// reads it back in such parts.
VM_INLINE void StoreValue(uint8_t* p, uint64_t payload, uint32_t flags, uint32_t kind) {
  VM_Store<uint64_t>(p, payload);
  VM_Store<uint64_t>(p + 8, (uint64_t(kind) << 32) | flags);
}
VM_INLINE void StoreReal(uint8_t* p, double d) {
  VM_Store<double>(p, d);
  VM_Store<uint64_t>(p + 8, uint64_t(VALUE_REAL) << 32);
}
VM_INLINE void StoreText(uint8_t* p, char* text) {
  StoreValue(p, uint64_t(reinterpret_cast<uintptr_t>(text)), 0, VALUE_STRING);
}

// The loop's own reads and writes of variables leave the failure flags
// (ArrayIndexError, VariableNotFound) as they found them: they cannot fail
// softly, and every access that tests a flag clears it before it accesses.

CVariableList* InstanceMap(CInstance* inst) {
  const VariableWorld* const world = g_pVariableWorld;
  return inst != nullptr && world != nullptr ? world->instanceVariables(inst) : nullptr;
}

// The map that a read or write of variable id through a plain instance code
// goes to; null when it is no map access (a builtin variable, a missing
// instance or map), which the handlers of the bytecode then take.
CVariableList* OtherMapOf(const VMRunContext* ctx, int32_t inst, int32_t id) {
  switch (inst) {
    case eVMI_GLOBAL: return g_pGlobalVariables;
    case eVMI_SELF: return id >= kFirstMapId ? InstanceMap(ctx->pSelf) : nullptr;
    case eVMI_OTHER: return id >= kFirstMapId ? InstanceMap(ctx->pOther) : nullptr;
    case eVMI_GLOBALVAR:
      if (Variable_IsGlobal(id) == 1) return g_pGlobalVariables;
      return id >= kFirstMapId ? InstanceMap(ctx->pSelf) : nullptr;
    case eVMI_LOCALVAR:
      if (ctx->pLocals != nullptr && ctx->pLocals->Find(id) != nullptr) return ctx->pLocals;
      return id >= kFirstMapId ? InstanceMap(ctx->pSelf) : nullptr;
    default: return nullptr;
  }
}
// The entry of local id (slot: its slot number) in the running call's
// locals, found once per call; null while the locals do not hold it.
VM_INLINE VariableEntry* LocalEntry(const VMRunContext* ctx, int32_t id, uint8_t slot) {
  CVariableList* const locals = ctx->pLocals;
  if (slot == kVMNoLocalSlot) return locals != nullptr ? locals->Find(id) : nullptr;
  VariableEntry** const cached = &ctx->pLocalEntries[slot];
  if (*cached == nullptr && locals != nullptr) *cached = locals->Find(id);
  return *cached;
}
// The same, the entry added (holding real 0) when absent.
VM_INLINE VariableEntry* LocalEntryOrAdd(const VMRunContext* ctx, int32_t id, uint8_t slot) {
  if (slot == kVMNoLocalSlot) return ctx->pLocals->FindOrAdd(id);
  VariableEntry** const cached = &ctx->pLocalEntries[slot];
  if (*cached == nullptr) *cached = ctx->pLocals->FindOrAdd(id);
  return *cached;
}

// The entry of a variable through a plain instance code in its map; null
// when it is absent or in no map (a builtin variable, a missing instance).
VM_INLINE VariableEntry* EntryOf(const VMRunContext* ctx, int32_t inst, int32_t id, uint8_t slot) {
  // A local with a slot (only locals have one) whose entry was found before.
  if (slot != kVMNoLocalSlot && ctx->pLocalEntries[slot] != nullptr) return ctx->pLocalEntries[slot];
  if (inst == eVMI_LOCAL) return LocalEntry(ctx, id, slot);
  CVariableList* const map = OtherMapOf(ctx, inst, id);
  return map != nullptr ? map->Find(id) : nullptr;
}

// The value a variable holds in its map or argument slot; null when it is
// in neither (absent, or a builtin variable).
VM_INLINE const RValue* SlotOf(const VMRunContext* ctx, int32_t inst, int32_t id, uint8_t slot) {
  if (slot != kVMNoLocalSlot && ctx->pLocalEntries[slot] != nullptr) return &ctx->pLocalEntries[slot]->value;
  if (inst == kVMInstArgument) return &ScriptArgumentSlots[id];
  const VariableEntry* const entry = EntryOf(ctx, inst, id, slot);
  return entry != nullptr ? &entry->value : nullptr;
}

// The same for the variables an operation names. A local's entry is
// searched for once per call, out of line: the way to a local found
// before stays short, and the operation's other fields are only read when
// they are needed.
__attribute__((noinline)) VariableEntry* SearchEntryOf(const VMRunContext* ctx, const VMOp* op) {
  return EntryOf(ctx, op->inst, op->id, op->localSlot);
}
__attribute__((noinline)) const RValue* SearchSlotOf(const VMRunContext* ctx, const VMOp* op, bool second) {
  return second ? SlotOf(ctx, op->inst2, op->id2, op->localSlot2) : SlotOf(ctx, op->inst, op->id, op->localSlot);
}
// The entry of an operation's (first) variable.
VM_INLINE VariableEntry* EntryOf(const VMRunContext* ctx, const VMOp* op) {
  if (const uint8_t slot = op->localSlot; slot != kVMNoLocalSlot) {
    if (VariableEntry* const entry = ctx->pLocalEntries[slot]) return entry;
    return SearchEntryOf(ctx, op);
  }
  return EntryOf(ctx, op->inst, op->id, kVMNoLocalSlot);
}
// The first and the second variable of an operation.
VM_INLINE const RValue* FirstOf(const VMRunContext* ctx, const VMOp* op) {
  if (const uint8_t slot = op->localSlot; slot != kVMNoLocalSlot) {
    if (const VariableEntry* const entry = ctx->pLocalEntries[slot]) return &entry->value;
    return SearchSlotOf(ctx, op, false);
  }
  return SlotOf(ctx, op->inst, op->id, kVMNoLocalSlot);
}
VM_INLINE const RValue* SecondOf(const VMRunContext* ctx, const VMOp* op) {
  if (const uint8_t slot = op->localSlot2; slot != kVMNoLocalSlot) {
    if (const VariableEntry* const entry = ctx->pLocalEntries[slot]) return &entry->value;
    return SearchSlotOf(ctx, op, true);
  }
  return SlotOf(ctx, op->inst2, op->id2, kVMNoLocalSlot);
}

// The slot a push.v reads: its map's entry (null when absent from the map,
// *inMap true), its argument slot, or null (*inMap false) for a builtin.
VM_INLINE const RValue* ReadSlotOf(const VMRunContext* ctx, const VMOp* op, bool* inMap) {
  if (op->localSlot != kVMNoLocalSlot && ctx->pLocalEntries[op->localSlot] != nullptr) {
    *inMap = true;
    return &ctx->pLocalEntries[op->localSlot]->value;
  }
  *inMap = false;
  if (op->inst == kVMInstArgument) return &ScriptArgumentSlots[op->id];
  if (op->inst == eVMI_LOCAL) {
    *inMap = ctx->pLocals != nullptr;
    const VariableEntry* const entry = LocalEntry(ctx, op->id, op->localSlot);
    return entry != nullptr ? &entry->value : nullptr;
  }
  if (CVariableList* const map = OtherMapOf(ctx, op->inst, op->id)) {
    *inMap = true;
    const VariableEntry* const entry = map->Find(op->id);
    return entry != nullptr ? &entry->value : nullptr;
  }
  // -8 when the locals do not hold an argument variable.
  if (op->argumentSlot >= 0 && op->inst == eVMI_LOCALVAR) return &ScriptArgumentSlots[op->argumentSlot];
  return nullptr;
}

// Reads the variable of a push.v that holds a real, from its map, its
// argument slot or its builtin's getter; false (nothing read from a map)
// when it holds something else.
VM_INLINE bool ReadReal(const VMRunContext* ctx, const VMOp* op, double* out) {
  bool inMap;
  if (const RValue* const slot = ReadSlotOf(ctx, op, &inMap)) {
    if (slot->kind != VALUE_REAL) return false;
    *out = slot->val;
    return true;
  }
  if (inMap) return false;
  const int32_t id = op->id;
  if (id < 0 || id >= kFirstMapId || id >= Builtin_Variable_Count) return false;
  CInstance* owner;
  switch (op->inst) {
    case eVMI_SELF: case eVMI_GLOBALVAR: case eVMI_LOCALVAR: owner = ctx->pSelf; break;
    case eVMI_OTHER: owner = ctx->pOther; break;
    default: return false;
  }
  const TGetVarRoutine getter = Builtin_Variable_Table[id].getter;
  if (getter == nullptr) return false;
  RValue value = VM_RealValue(0.0);
  ArrayIndexError.flag = 0;
  if (!getter(owner, ARRAY_INDEX_NO_INDEX, &value) || value.kind != VALUE_REAL) {
    RValue_Free(&value);
    return false;
  }
  *out = value.val;
  return true;
}

// The copy a push makes of a variable's value (a string gets its own text),
// written at p; false (nothing written) for an array, whose reads go through
// RValue_GetArrayElement.
VM_INLINE bool PushCopy(uint8_t* p, const RValue* src) {
  if (src->kind == VALUE_REAL) {
    StoreValue(p, uint64_t(src->v64), 0, VALUE_REAL);
    return true;
  }
  uint64_t payload = 0;
  switch (src->kind & VALUE_KIND_MASK) {
    case VALUE_REAL:
    case VALUE_INT64:
    case VALUE_PTR: payload = uint64_t(src->v64); break;
    case VALUE_INT32: payload = uint32_t(src->v32); break;
    case VALUE_STRING:
      payload = uint64_t(reinterpret_cast<uintptr_t>(src->pString != nullptr ? NewText(src->pString) : nullptr));
      break;
    case VALUE_ARRAY: return false;
    default: break;
  }
  StoreValue(p, payload, 0, src->kind);
  return true;
}

// A store of a popped value into a variable slot: what a copy followed by
// the release of the popped value leaves, with a popped text moved rather
// than copied.
VM_INLINE void StoreMoved(RValue* slot, RValue* value) {
  const uint32_t slotKind = slot->kind & VALUE_KIND_MASK;
  if (value->kind == VALUE_REAL && slotKind != VALUE_STRING && slotKind != VALUE_ARRAY) {
    slot->v64 = value->v64;
    slot->kind = VALUE_REAL;
    return;
  }
  const uint32_t valueKind = value->kind & VALUE_KIND_MASK;
  if (slotKind == VALUE_ARRAY || valueKind == VALUE_ARRAY) {
    RValue_SetIndexed(slot, value, ARRAY_INDEX_NO_INDEX);
    VM_DropValue(value);
    return;
  }
  char* const oldText = slotKind == VALUE_STRING ? slot->pString : nullptr;
  uint64_t payload = 0;
  switch (valueKind) {
    case VALUE_REAL:
    case VALUE_INT64:
    case VALUE_PTR:
    case VALUE_STRING: payload = uint64_t(value->v64); break;
    case VALUE_INT32: payload = uint32_t(value->v32); break;
    default: break;
  }
  slot->v64 = int64_t(payload);
  slot->kind = value->kind;
  if (oldText != nullptr) MemoryManager::Free(oldText);
}

// An index taken from a real, as conv .v.i takes it; false for reals out of
// the 32-bit range and NaN (left to the handler).
VM_INLINE bool IndexOfReal(double d, int32_t* index) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
  *index = int32_t(d);
  return true;
}

// The number an operand of type .v, .d or .i holds at p; false for a value
// that is no real.
VM_INLINE bool OperandReal(const uint8_t* p, uint8_t type, double* out) {
  if (type == eVMT_INT) {
    *out = double(VM_Load<int32_t>(p));
    return true;
  }
  if (type == eVMT_DOUBLE) {
    *out = VM_Load<double>(p);
    return true;
  }
  const RValue v = VM_Load<RValue>(p);
  if (v.kind != VALUE_REAL) return false;
  *out = v.val;
  return true;
}

// rem (the quotient of the truncated operands) and mod (the remainder, with
// the dividend's sign) of two reals, as the handler computes them; whole
// operands divide as integers rather than through fmod. False for a divisor
// the handler reports as zero.
constexpr double kWholeLimit = 9007199254740992.0;  // 2^53: every whole real below it is exact
VM_INLINE bool ModRemReal(bool rem, double l, double r, double* out) {
  if (rem) {
    const int64_t b = TruncToInt64(r);
    if (b == 0) return false;
    *out = double(Quot64(TruncToInt64(l), b));
    return true;
  }
  if (std::fabs(r) < kVMDivideEpsilon) return false;
  if (std::fabs(l) < kWholeLimit && std::fabs(r) < kWholeLimit) {
    const int64_t a = int64_t(l), b = int64_t(r);
    if (double(a) == l && double(b) == r) {
      const int64_t m = Rem64(a, b);
      *out = m != 0 ? double(m) : std::copysign(0.0, l);
      return true;
    }
  }
  *out = std::fmod(l, r);
  return true;
}

// ModRemReal with the divisor k of op, a whole 32-bit number of magnitude 2
// or more (VMDivisorOf): a dividend in the 32-bit range divides as a 32-bit
// integer, by multiplications.
VM_INLINE bool ModRemByWhole(bool rem, double l, const VMOp* op, double* out) {
  if (l > -2147483649.0 && l < 2147483648.0) {
    const int32_t a = int32_t(l);
    const uint32_t n = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
    const VMDivisor d = VMDivisorOf(op);
    if (rem) {
      const uint64_t q = uint64_t((unsigned __int128)d.reciprocal * n >> 64);
      *out = (a < 0) != (op->k < 0) ? double(-int64_t(q)) : double(q);
      return true;
    }
    if (double(a) == l) {
      const uint64_t low = d.reciprocal * n;
      const int64_t m = int64_t((unsigned __int128)low * d.magnitude >> 64);
      *out = m != 0 ? double(a < 0 ? -m : m) : std::copysign(0.0, l);
      return true;
    }
  }
  return ModRemReal(rem, l, op->k, out);
}

// add, sub, mul or div (VMArith) of two reals; false for a divisor that the
// handler reports as zero.
VM_INLINE bool RealArith(uint8_t sub, double l, double r, double* out) {
  switch (sub) {
    case eArith_Add: *out = l + r; return true;
    case eArith_Sub: *out = l - r; return true;
    case eArith_Mul: *out = l * r; return true;
    default:
      if (std::fabs(r) < kVMDivideEpsilon) return false;
      *out = l / r;
      return true;
  }
}

// The row and column of an eOp_Elem2Read / eOp_Elem2Write (the decoder
// joins only a row size of 32000): the two index variables (op and op + 5
// name them) converted as conv.v.i does. False when either variable is
// absent, holds no real, or gives an index outside 0 .. 31999, whose packed
// form the instructions work out.
VM_INLINE bool RowOrColumnOf(double d, int32_t* out) {
#if defined(__SSE2__)
  // The truncating conversion gives 0x80000000 for NaN and for reals out of
  // the 32-bit range, which the test below refuses.
  const int32_t n = _mm_cvttsd_si32(_mm_set_sd(d));
#else
  if (!(d > -1.0 && d < double(ARRAY_INDEX_ROW_SIZE))) return false;
  const int32_t n = int32_t(d);
#endif
  *out = n;
  return uint32_t(n) < uint32_t(ARRAY_INDEX_ROW_SIZE);
}
VM_INLINE bool RowColumnOf(const VMRunContext* ctx, const VMOp* op, int32_t* row, int32_t* column) {
  const RValue* const iv = SecondOf(ctx, op);
  const RValue* const jv = FirstOf(ctx, op + 5);
  return iv != nullptr && jv != nullptr && iv->kind == VALUE_REAL && jv->kind == VALUE_REAL &&
         RowOrColumnOf(iv->val, row) && RowOrColumnOf(jv->val, column);
}

// The row and column of a packed index; a single row in the common case.
VM_INLINE void SplitPacked(int32_t index, int32_t* row, int32_t* column) {
  if (uint32_t(index) < uint32_t(ARRAY_INDEX_ROW_SIZE)) {
    *row = 0;
    *column = index;
    return;
  }
  *row = index / ARRAY_INDEX_ROW_SIZE;
  *column = index % ARRAY_INDEX_ROW_SIZE;
}

// The element at row, column of an array variable that a read takes in
// place; null when the read needs the general path (no such element, not an
// array, an array element). *owner is the variable's slot.
VM_INLINE const RValue* ElementForRead(VariableEntry* entry, int32_t row, int32_t column, RValue** owner) {
  if (entry == nullptr || entry->value.kind != VALUE_ARRAY || entry->value.pArray == nullptr) return nullptr;
  const RValueArray* const array = entry->value.pArray;
  if (uint32_t(row) >= uint32_t(array->rowCount)) return nullptr;
  const RValueArrayRow* const items = &array->pRows[row];
  if (uint32_t(column) >= uint32_t(items->length)) return nullptr;
  const RValue* const item = &items->pItems[column];
  if ((item->kind & VALUE_KIND_MASK) == VALUE_ARRAY) return nullptr;
  *owner = &entry->value;
  return item;
}
VM_INLINE const RValue* ElementForRead(VariableEntry* entry, int32_t index, RValue** owner) {
  int32_t row, column;
  SplitPacked(index, &row, &column);
  return ElementForRead(entry, row, column, owner);
}
// A read makes the slot the owner of an array that has none.
VM_INLINE void TakeOwnership(RValue* slot) {
  if (slot->pArray->pOwner == nullptr) slot->pArray->pOwner = slot;
}

// The element at row, column that a write changes in place (the slot owns
// the array or is its only holder; the array grows to hold the element when
// it must); null when the write needs the general path.
VM_INLINE RValue* ElementForWrite(VariableEntry* entry, int32_t row, int32_t column) {
  if (entry == nullptr || entry->value.kind != VALUE_ARRAY || entry->value.pArray == nullptr) return nullptr;
  RValue* const slot = &entry->value;
  RValueArray* const array = slot->pArray;
  if (array->pOwner != slot && array->refCount != 1) return nullptr;
  if (row < 0 || column < 0) return nullptr;
  if (array->pOwner == nullptr) array->pOwner = slot;
  if (__builtin_expect(row < array->rowCount, 1)) {
    RValueArrayRow* const items = &array->pRows[row];
    if (__builtin_expect(column < items->length, 1)) return &items->pItems[column];
    // Just past the end, within the room a growth left: the item is zero.
    if (column < items->capacity) {
      items->length = column + 1;
      return &items->pItems[column];
    }
  }
  return RValueArray_GrowTo(array, row, column);
}
VM_INLINE RValue* ElementForWrite(VariableEntry* entry, int32_t index) {
  int32_t row, column;
  SplitPacked(index, &row, &column);
  return ElementForWrite(entry, row, column);
}

// The slot that the plain pop `pop` stores into, when it exists and a real
// may be written over it in place (it holds no array); null otherwise.
VM_INLINE RValue* PopTargetForReal(const VMRunContext* ctx, const VMOp* pop) {
  VariableEntry* const entry = EntryOf(ctx, pop);
  if (entry == nullptr || (entry->value.kind & VALUE_KIND_MASK) == VALUE_ARRAY) return nullptr;
  return &entry->value;
}
// Writes a real over a slot as a pop of it would (the slot's flags stay).
VM_INLINE void StoreRealInto(RValue* slot, double d) {
  char* const oldText = (slot->kind & VALUE_KIND_MASK) == VALUE_STRING ? slot->pString : nullptr;
  slot->val = d;
  slot->kind = VALUE_REAL;
  if (oldText != nullptr) MemoryManager::Free(oldText);
}

// Stores a real into an element, releasing a text or an array it held.
VM_INLINE void StoreRealElement(RValue* item, double d) {
  if (__builtin_expect(RValue_OwnsStorage(item), 0)) RValue_Free(item);
  item->val = d;
  item->kind = VALUE_REAL;
}

// Stores a popped value (not an array) into an element, releasing the old one.
VM_INLINE void StoreElement(RValue* item, RValue* value) {
  VM_DropValue(item);
  StoreMoved(item, value);
}

// Texts made by additions get room to spare: the block's recorded size is
// its capacity, so a following addition can append in place.
char* NewTextBlock(size_t needed) {
  size_t capacity = (needed + 15) & ~size_t(15);
  if (capacity < 32) capacity = 32;
  return static_cast<char*>(MemoryManager::Alloc(uint32_t(capacity), __FILE__, __LINE__, false));
}
constexpr size_t kTextLimit = 0x7FFF0000u;

// left (a text the stack owns, may be null) followed by text: in place when
// left's block has room, else in a new block (left released).
char* AppendText(char* left, const char* text) {
  const size_t ln = left != nullptr ? std::strlen(left) : 0;
  const size_t rn = text != nullptr ? std::strlen(text) : 0;
  const size_t needed = ln + rn + 1;
  if (left != nullptr && MemoryManager_OwnSize(left) >= needed) {
    if (rn != 0) std::memcpy(left + ln, text, rn);
    left[ln + rn] = '\0';
    return left;
  }
  char* const out = NewTextBlock(needed);
  if (ln != 0) std::memcpy(out, left, ln);
  if (rn != 0) std::memcpy(out + ln, text, rn);
  out[ln + rn] = '\0';
  MemoryManager::Free(left);
  return out;
}
// Two texts joined in a new block.
char* JoinTexts(const char* a, const char* b) {
  const size_t an = a != nullptr ? std::strlen(a) : 0;
  const size_t bn = b != nullptr ? std::strlen(b) : 0;
  char* const text = NewTextBlock(an + bn + 1);
  if (an != 0) std::memcpy(text, a, an);
  if (bn != 0) std::memcpy(text + an, b, bn);
  text[an + bn] = '\0';
  return text;
}
inline bool TextFits(const char* a, const char* b) {
  return (a != nullptr ? std::strlen(a) : 0) + (b != nullptr ? std::strlen(b) : 0) < kTextLimit;
}

// The slot that the plain pop `pop` stores into, when it exists and holds no
// array; null otherwise.
VM_INLINE RValue* PopTargetForText(const VMRunContext* ctx, const VMOp* pop) {
  VariableEntry* const entry = EntryOf(ctx, pop);
  if (entry == nullptr) return nullptr;
  const uint32_t kind = entry->value.kind & VALUE_KIND_MASK;
  return kind == VALUE_ARRAY ? nullptr : &entry->value;
}

// Stores the texts of parts (count of them) joined into slot, as adding
// them and popping the sum into the slot would: the slot's own text block is
// reused when it has room and is none of the parts, else a new block takes
// the slot's place. False (nothing done) when the texts are too long.
bool JoinInto(RValue* slot, const char* const* parts, int count) {
  size_t lengths[3];
  size_t total = 0;
  for (int k = 0; k < count; ++k) {
    lengths[k] = parts[k] != nullptr ? std::strlen(parts[k]) : 0;
    total += lengths[k];
  }
  if (total >= kTextLimit) return false;
  char* const old = (slot->kind & VALUE_KIND_MASK) == VALUE_STRING ? slot->pString : nullptr;
  bool reuse = old != nullptr && MemoryManager_OwnSize(old) >= total + 1;
  for (int k = 0; k < count && reuse; ++k) reuse = parts[k] != old;
  char* const text = reuse ? old : NewTextBlock(total + 1);
  size_t at = 0;
  for (int k = 0; k < count; ++k) {
    if (lengths[k] != 0) std::memcpy(text + at, parts[k], lengths[k]);
    at += lengths[k];
  }
  text[at] = '\0';
  slot->v64 = 0;
  slot->pString = text;
  slot->kind = VALUE_STRING;
  if (!reuse && old != nullptr) MemoryManager::Free(old);
  return true;
}

// The order of two texts as the comparisons take it: strcmp's sign; when
// either text is null, 0 if the other is null or empty, else 1.
inline int TextOrder(const char* l, const char* r) {
  if (l == nullptr || r == nullptr) {
    const char* const other = l == nullptr ? r : l;
    return (other == nullptr || other[0] == '\0') ? 0 : 1;
  }
  const int c = std::strcmp(l, r);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool IsMarkedInstance(CInstance* inst) {
  const VariableWorld* const world = g_pVariableWorld;
  return world != nullptr && world->isMarked(inst);
}

// The real arithmetic of the four operations; a division whose divisor is
// too small is left to the handler, which reports it.
#define VM_REAL_ADD(a, b) ((a) + (b))
#define VM_REAL_SUB(a, b) ((a) - (b))
#define VM_REAL_MUL(a, b) ((a) * (b))
#define VM_REAL_DIV(a, b) ((a) / (b))
#define VM_FITS_ADD(b) true
#define VM_FITS_SUB(b) true
#define VM_FITS_MUL(b) true
#define VM_FITS_DIV(b) (std::fabs(b) >= kVMDivideEpsilon)
#define VM_IS_ADD_ADD 1
#define VM_IS_ADD_SUB 0
#define VM_IS_ADD_MUL 0
#define VM_IS_ADD_DIV 0

// A stack of plain items for the loop: the first few in place, more in a
// memory-manager block.
template <typename T, uint32_t kInline>
struct LoopStack {
  T inlineItems[kInline];
  T* data = inlineItems;
  uint32_t capacity = kInline;
  uint32_t top = 0;

  LoopStack() = default;
  LoopStack(const LoopStack&) = delete;
  LoopStack& operator=(const LoopStack&) = delete;
  ~LoopStack() {
    if (data != inlineItems) MemoryManager::Free(data);
  }
  // Room for count more items on top, as yet unset; returns where it begins.
  uint32_t Open(uint32_t count) {
    const uint32_t base = top;
    const uint32_t end = base + count;
    if (end > capacity) Grow(end);
    top = end;
    return base;
  }
  __attribute__((noinline)) void Grow(uint32_t needed) {
    uint32_t size = capacity;
    while (size < needed) size *= 2;
    T* const block = static_cast<T*>(MemoryManager::Alloc(uint32_t(sizeof(T) * size), __FILE__, __LINE__, false));
    std::memcpy(static_cast<void*>(block), data, sizeof(T) * top);
    if (data != inlineItems) MemoryManager::Free(data);
    data = block;
    capacity = size;
  }
};

// The stack pointer below which a dispatch takes the slow path: where the
// stack must grow, or, while a debugger steps, everywhere.
inline uint8_t* StackLimit(const VMRunContext* ctx) {
  return VM_Stepping() ? reinterpret_cast<uint8_t*>(UINTPTR_MAX) : ctx->pStackBase + kVMStackReserve;
}

// Runs the decoded program of the context's unit. Operations that have no
// fast form, and every case a fast form does not cover, run the bytecode's
// handler with the context's position set as the plain loop would have it;
// after such a handler the loop follows the context wherever it went (a
// branch, a call, a return, the end).
void ExecuteLoop(VMRunContext* ctx, const VMProgram* program, RValue* result) {
#define VM_FOUR(name) &&name##_ADD, &&name##_SUB, &&name##_MUL, &&name##_DIV
  static void* const kLabels[eOp_Count] = {
      &&L_Generic, &&L_End,      &&L_Push4,     &&L_Push8,      &&L_PushVar,  &&L_PushElem, &&L_PopVar,
      &&L_PopElem, &&L_B,        &&L_Bt,        &&L_Bf,         &&L_CmpVV,    &&L_CmpIV,    &&L_CmpII,
      &&L_ConvVB,  &&L_ConvIV,   &&L_ConvVI,    &&L_PopzV,      &&L_Popz4,    &&L_Popz8,    &&L_PopEnv,
      &&L_CallScript, &&L_RetV,  &&L_VarKCmp,   &&L_VarKCmpBr,  &&L_VarSCmp,  &&L_ElemRead, &&L_ElemWrite,
      &&L_Join3Pop, &&L_ModRem,   &&L_KModRem,  &&L_VarKModRem, &&L_ArithII,   &&L_VarTextAppend, &&L_Elem2Read, &&L_Elem2Write,
      &&L_VarKArithModRem, &&L_ArithVV2Pop, &&L_BTest,
      VM_FOUR(L_ArithVV), VM_FOUR(L_ArithIV), VM_FOUR(L_VarKArith), VM_FOUR(L_VarUpdate),
      VM_FOUR(L_VarVarArith), VM_FOUR(L_KArith), VM_FOUR(L_VarArith),
      VM_FOUR(L_ArithVVPop), VM_FOUR(L_VarVarArithPop), VM_FOUR(L_VarArithPop),
      VM_FOUR(L_VarElemUpdate), VM_FOUR(L_VarVarArithElem), VM_FOUR(L_VarElem2Update),
      VM_FOUR(L_VarArithElem2), VM_FOUR(L_VarUpdateLoop),
  };
#undef VM_FOUR
  static_assert(eOp_BTest + 1 == eOp_ArithVV && eOp_Count == eOp_ArithVV + 60, "one label per operation");

  // Each program's operations get the addresses of their handlers once.
  auto link = [](const VMProgram* p) {
    if (p->linked) return;
    for (const VMOp& op : p->ops) {
      op.handler = kLabels[op.kind];
    }
    p->linked = true;
  };

  const int32_t argumentCount = g_VMState.argument_count;
  // Script calls from this loop take the handler's way from this depth on:
  // at the depth limit, or at once while calls are traced (set at start-up).
  const int32_t fastCallDepth = g_VMState.callTrace ? -1 : kVMMaxCallDepth;
  // The entries of the locals of each script call under way, by slot: a
  // block per call whose program gives its locals slots, the innermost on
  // top. The running program's block, if it has one, ends at the top.
  LoopStack<VariableEntry*, 64> localEntries;
  ctx->pLocalEntries = localEntries.data;
  // (Macros rather than lambdas: program stays in a register.)
#define VM_OPEN_LOCALS()                                                                             \
  do {                                                                                               \
    if (const int32_t slots = program->localSlots; slots > 0) {                                      \
      const uint32_t base = localEntries.Open(uint32_t(slots));                                      \
      std::memset(localEntries.data + base, 0, sizeof(VariableEntry*) * size_t(slots));              \
      ctx->pLocalEntries = localEntries.data + base;                                                 \
    }                                                                                                \
  } while (0)
  // The loop goes on in a called script's program, and back in its caller's
  // (whose block of local entries ends where the callee's began).
#define VM_ENTER(callee)       \
  do {                         \
    program = (callee);        \
    VM_OPEN_LOCALS();          \
    ops = program->ops.data(); \
  } while (0)
#define VM_LEAVE(caller)                                                                          \
  do {                                                                                            \
    const int32_t calleeSlots = program->localSlots;                                              \
    program = (caller);                                                                           \
    if ((calleeSlots | program->localSlots) != 0) {                                               \
      localEntries.top -= uint32_t(calleeSlots);                                                  \
      ctx->pLocalEntries = localEntries.data + (localEntries.top - uint32_t(program->localSlots)); \
    }                                                                                             \
    ops = program->ops.data();                                                                    \
  } while (0)
  // Ends the innermost script call with the value (two 8-byte words) and
  // goes on in the caller where its call record says.
#define VM_RETURN(value)                                                     \
  do {                                                                       \
    const VMOp* const resume = VM_CallRecordOf(ctx)->pResume;                \
    sp = VM_LeaveScript(ctx, (value), program->keepsArguments);              \
    VM_LEAVE(ctx->pUnit->pProgram);                                          \
    op = resume != nullptr ? resume : program->At(ctx->position);            \
    VM_CHECKED_DISPATCH();                                                   \
  } while (0)
  VM_OPEN_LOCALS();
  // The call depth before a handler runs: the loop follows a call or a
  // return that the handler made.
  int32_t depth = ctx->callDepth;
  uint8_t* sp = ctx->pFrame;
  uint8_t* limit = StackLimit(ctx);
  link(program);
  const VMOp* ops = program->ops.data();
  const VMOp* op = program->At(ctx->position);
  g_VMState.pCurrentContext = ctx;

#define VM_DISPATCH() goto* op->handler
#define VM_CHECKED_DISPATCH()                           \
  do {                                                  \
    if (__builtin_expect(sp < limit, 0)) goto L_Grow;   \
    VM_DISPATCH();                                      \
  } while (0)
#define VM_NEXT(n)           \
  do {                       \
    op += (n);               \
    VM_CHECKED_DISPATCH();   \
  } while (0)
#define VM_JUMP(index)                                             \
  do {                                                             \
    if (__builtin_expect(--g_VMBranchBudget < 0, 0)) goto L_Budget; \
    op = ops + (index);                                            \
    VM_CHECKED_DISPATCH();                                         \
  } while (0)
#define VM_BASE() goto* kLabels[op->base]

  VM_CHECKED_DISPATCH();

L_Grow:
  ctx->position = op->offset;
  if (__builtin_expect(VM_Stepping(), 0)) {
    // A debugger steps: every instruction comes here (see StackLimit) and may
    // stop the game before it runs.
    if (VM_StepBreaks(ctx)) {
      ctx->position = op->offset + 4;
      ctx->operandSize = 0;
      depth = ctx->callDepth;
      sp = DoBreak(kVMStepTrapWord, sp, ctx);
      goto L_Resync;
    }
    if (sp >= ctx->pStackBase + kVMStackReserve) VM_DISPATCH();
  }
  sp = VM_GrowStack(ctx, sp, 0);
  if (ctx->stopped) goto L_Exit;
  limit = StackLimit(ctx);
  VM_DISPATCH();

L_Budget:
  if (Code_GameEnded()) {
    StopUnit(ctx);
    goto L_Exit;
  }
  g_VMBranchBudget = 0;
  ctx->position = op->offset;
  VM_Error(ctx, "Branch budget of the run spent");
  goto L_Exit;

L_Generic:
  ctx->position = op->after;
  ctx->operandSize = op->after - op->offset - 4;
  g_VMState.pCurrentContext = ctx;
  depth = ctx->callDepth;
  sp = kHandlers[(op->word >> 24) & 31](op->word, sp, VM_CodeOf(ctx) + op->offset + 4, ctx);
  goto L_Resync;

L_Resync:
  // Code run by the handler may have changed the current context.
  g_VMState.pCurrentContext = ctx;
  // A fatal error in code that the handler ran ends every run under way.
  if (__builtin_expect(Code_GameEnded(), 0)) StopUnit(ctx);
  if (ctx->stopped) goto L_Exit;
  if (ctx->callDepth != depth) {
    if (ctx->callDepth > depth) {
      // The handler entered a script: its return goes on after the call.
      const VMProgram* const callee = ctx->pUnit->pProgram;
      link(callee);
      VM_CallRecordOf(ctx)->pResume = program->At(reinterpret_cast<const VMCallFrame*>(ctx->pFrame)->returnPosition);
      VM_ENTER(callee);
    } else {
      VM_LEAVE(ctx->pUnit->pProgram);
    }
  }
  limit = StackLimit(ctx);
  if (ctx->position >= VM_CodeSizeOf(ctx)) goto L_End;
  op = program->At(ctx->position);
  VM_CHECKED_DISPATCH();

L_End:
  ctx->position = VM_CodeSizeOf(ctx);
  // A script that runs to the end of its code returns 0 to its caller.
  if (ctx->callDepth > 0 && !ctx->stopped) {
    g_VMState.pCurrentContext = ctx;
    const RValue zero = VM_RealValue(0.0);
    VM_RETURN(VM_LoadSlot(&zero));
  }
  goto L_Exit;

L_Push4:
  sp -= 4;
  VM_Store<int32_t>(sp, op->ki);
  VM_NEXT(1);

L_Push8:
  sp -= 8;
  VM_Store<uint64_t>(sp, op->bits);
  VM_NEXT(1);

L_PushVar: {
  bool inMap;
  const RValue* const slot = ReadSlotOf(ctx, op, &inMap);
  if (slot != nullptr) {
    if (!PushCopy(sp - 16, slot)) goto L_Generic;
  } else {
    // Absent from its map: the real 0, unless that is an error. Builtins go
    // to the handler.
    if (!inMap || g_GameOptions.uninitialisedAreErrors) goto L_Generic;
    StoreReal(sp - 16, 0.0);
  }
  sp -= 16;
  VM_NEXT(1);
}

L_PushElem: {
  // The index on top, the instance beneath it when the reference says so.
  const int32_t index = VM_Load<int32_t>(sp);
  int32_t inst = op->inst;
  int32_t taken = 4;
  if (op->instanceOnStack) {
    inst = VM_Load<int32_t>(sp + 4);
    taken = 8;
  }
  RValue* owner = nullptr;
  const RValue* const item = ElementForRead(EntryOf(ctx, inst, op->id, op->localSlot), index, &owner);
  if (item == nullptr) goto L_Generic;
  sp += taken - 16;
  PushCopy(sp, item);
  TakeOwnership(owner);
  VM_NEXT(1);
}

L_PopVar: {
  VariableEntry* entry;
  if (op->inst == eVMI_LOCAL && ctx->pLocals != nullptr) {
    entry = LocalEntryOrAdd(ctx, op->id, op->localSlot);
  } else {
    CVariableList* const map = OtherMapOf(ctx, op->inst, op->id);
    if (map == nullptr) goto L_Generic;
    entry = map->FindOrAdd(op->id);
  }
  RValue value;
  MakeValue(uint8_t(op->valueType), sp, &value);
  sp += VM_ItemSize(op->valueType);
  ArrayIndexError.flag = 0;
  StoreMoved(&entry->value, &value);
  VM_NEXT(1);
}

L_PopElem: {
  // The index on top, the instance beneath it when the reference says so,
  // then the value.
  const int32_t index = VM_Load<int32_t>(sp);
  int32_t inst = op->inst;
  int32_t taken = 4;
  if (op->instanceOnStack) {
    inst = VM_Load<int32_t>(sp + 4);
    taken = 8;
  }
  RValue value;
  MakeValue(uint8_t(op->valueType), sp + taken, &value);
  if ((value.kind & VALUE_KIND_MASK) == VALUE_ARRAY) goto L_Generic;
  RValue* const item = ElementForWrite(EntryOf(ctx, inst, op->id, op->localSlot), index);
  if (item == nullptr) goto L_Generic;
  sp += taken + VM_ItemSize(op->valueType);
  ArrayIndexError.flag = 0;
  StoreElement(item, &value);
  VM_NEXT(1);
}

L_B:
  VM_JUMP(op->target);

L_BTest:
  // The test the jump leads to runs here, unless the stack must grow or a
  // debugger steps (the loop's usual way then).
  if (__builtin_expect(--g_VMBranchBudget < 0, 0)) goto L_Budget;
  op = ops + op->target;
  if (__builtin_expect(sp < limit, 0)) goto L_Grow;
  goto L_VarKCmpBr;

L_Bt: {
  const uint32_t truth = VM_Load<uint32_t>(sp);
  sp += 4;
  if (truth != 0) VM_JUMP(op->target);
  VM_NEXT(1);
}

L_Bf: {
  const uint32_t truth = VM_Load<uint32_t>(sp);
  sp += 4;
  if (truth == 0) VM_JUMP(op->target);
  VM_NEXT(1);
}

L_CmpVV: {
  const RValue r = VM_Load<RValue>(sp), l = VM_Load<RValue>(sp + 16);
  if (r.kind == VALUE_REAL && l.kind == VALUE_REAL) {
    sp += 28;
    VM_Store(sp, CompareReal(op->sub, l.val - r.val));
    VM_NEXT(1);
  }
  if (r.kind == VALUE_STRING && l.kind == VALUE_STRING) {
    const uint32_t outcome = CompareSign(op->sub, TextOrder(l.pString, r.pString));
    MemoryManager::Free(l.pString);
    if (r.pString != l.pString) MemoryManager::Free(r.pString);
    sp += 28;
    VM_Store(sp, outcome);
    VM_NEXT(1);
  }
  goto L_Generic;
}

L_CmpIV: {
  const RValue l = VM_Load<RValue>(sp + 4);
  if (l.kind == VALUE_REAL) {
    const double d = l.val - double(VM_Load<int32_t>(sp));
    sp += 16;
    VM_Store(sp, CompareReal(op->sub, d));
    VM_NEXT(1);
  }
  goto L_Generic;
}

L_CmpII: {
  const int32_t r = VM_Load<int32_t>(sp), l = VM_Load<int32_t>(sp + 4);
  sp += 4;
  VM_Store(sp, CompareSign(op->sub, SignOf(l, r)));
  VM_NEXT(1);
}

L_ConvVB: {
  const RValue v = VM_Load<RValue>(sp);
  if (v.kind == VALUE_REAL) {
    sp += 12;
    VM_Store<uint32_t>(sp, v.val > 0.5 ? 1u : 0u);
    VM_NEXT(1);
  }
  goto L_Generic;
}

L_ConvIV: {
  const double d = VM_FirstType(op->word) == eVMT_INT ? double(VM_Load<int32_t>(sp))
                                                      : (VM_Load<uint32_t>(sp) != 0 ? 1.0 : 0.0);
  sp -= 12;
  StoreReal(sp, (d));
  VM_NEXT(1);
}

L_ConvVI: {
  const RValue v = VM_Load<RValue>(sp);
  int32_t index;
  if (v.kind == VALUE_REAL && IndexOfReal(v.val, &index)) {
    sp += 12;
    VM_Store<int32_t>(sp, index);
    VM_NEXT(1);
  }
  goto L_Generic;
}

L_PopzV: {
  RValue v = VM_Load<RValue>(sp);
  VM_DropValue(&v);
  sp += 16;
  VM_NEXT(1);
}

L_Popz4:
  sp += 4;
  VM_NEXT(1);

L_Popz8:
  sp += 8;
  VM_NEXT(1);

L_PopEnv: {
  // The next instance of a with over a list; the end of the list and the
  // other forms go to the handler.
  if (sp != ctx->pFloor || sp == VM_StackTop(ctx) || VM_Load<int64_t>(sp) != kVMWithList) goto L_Generic;
  CInstance** const list = VM_Load<CInstance**>(sp + 2 * kVMWithSlot);
  CInstance** cursor = VM_Load<CInstance**>(sp + kVMWithSlot);
  while (cursor > list) {
    --cursor;
    CInstance* const next = *cursor;
    if (next == nullptr) break;
    if (IsMarkedInstance(next)) continue;
    VM_Store(sp + kVMWithSlot, cursor);
    ctx->pSelf = next;
    VM_JUMP(op->target);
  }
  goto L_Generic;
}

L_CallScript: {
  // A script call with nothing to trace or profile: the call frame is written
  // here and the loop goes on in the script's program. The script's program
  // and unit are looked up once per call site and kept while no program or
  // code object has gone since.
  const VMProgram* callee = op->calleeProgram;
  if (__builtin_expect(callee == nullptr || op->calleeGeneration != g_VMProgramGeneration, 0)) {
    CScript* const script = Script_Get(op->id);
    CCode* const code = script != nullptr ? script->GetCode() : nullptr;
    VMBuffer* const bytecode = code != nullptr ? code->m_pVMInstructions : nullptr;
    // Scripts not checked yet, or found malformed, take the handler's way.
    if (bytecode == nullptr || bytecode->m_pData == nullptr || bytecode->m_size <= 0 || script->m_verified != 1) {
      goto L_Generic;
    }
    callee = VM_ProgramOf(bytecode, nullptr, nullptr);
    if (callee == nullptr) goto L_Generic;
    link(callee);
    VM_ScriptUnit(callee, code);
    VMOp& memo = const_cast<VMOp&>(*op);  // the program's own operation
    memo.calleeProgram = callee;
    memo.calleeGeneration = g_VMProgramGeneration;
  }
  const int32_t callDepth = ctx->callDepth;
  if (callDepth >= fastCallDepth || g_CodeEngines.ProfilerActive()) goto L_Generic;
  // A caller that keeps its slots as its own call filled them has nothing
  // past its arguments to save.
  const int32_t saved = callDepth > 0 && program->keepsArguments ? g_VMState.argument_count : kScriptArgumentSlots;
  sp = VM_EnterScript(&callee->unit, op->ki, sp, ctx, op->after, op + 1, saved, callee->usesLocals, false);
  ctx->position = 0;
  VM_ENTER(callee);
  op = ops;
  VM_CHECKED_DISPATCH();
}

L_RetV: {
  if (ctx->callDepth == 0) goto L_Generic;
  VM_RETURN(VM_LoadSlotApart(sp));
}

L_VarKCmp: {
  double x;
  if (!ReadReal(ctx, op, &x)) VM_BASE();
  sp -= 4;
  VM_Store(sp, CompareReal(op->sub, x - op->k));
  VM_NEXT(3);
}

L_VarKCmpBr: {
  double x;
  if (!ReadReal(ctx, op, &x)) VM_BASE();
  if (CompareReal(op->sub, x - op->k) == op->branchIf) VM_JUMP(op->target);
  VM_NEXT(4);
}

L_Join3Pop: {
  // Texts only; reals and the rest take the plain sequence.
  const RValue* const x = FirstOf(ctx, op);
  const RValue* const y = SecondOf(ctx, op);
  const RValue* const z = FirstOf(ctx, op + 3);
  if (x == nullptr || y == nullptr || z == nullptr || x->kind != VALUE_STRING || y->kind != VALUE_STRING ||
      z->kind != VALUE_STRING) {
    goto L_VarVarArith_ADD;
  }
  RValue* const target = PopTargetForText(ctx, op + 5);
  const char* const parts[3] = {x->pString, y->pString, z->pString};
  if (target == nullptr || !JoinInto(target, parts, 3)) goto L_VarVarArith_ADD;
  VM_NEXT(6);
}

L_ModRem: {
  const uint8_t t1 = VM_FirstType(op->word), t2 = VM_SecondType(op->word);
  const bool rem = VM_Opcode(op->word) == eVM_REM;
  if (t1 == eVMT_INT && t2 == eVMT_INT) {
    const int32_t r = VM_Load<int32_t>(sp), l = VM_Load<int32_t>(sp + 4);
    if (r == 0) goto L_Generic;
    sp += 4;
    VM_Store<int32_t>(sp, rem ? Quot32(l, r) : Rem32(l, r));
    VM_NEXT(1);
  }
  const int32_t w1 = VM_ItemSize(t1);
  double r, l, out;
  if (!OperandReal(sp, t1, &r) || !OperandReal(sp + w1, t2, &l) || !ModRemReal(rem, l, r, &out)) goto L_Generic;
  sp += w1 + VM_ItemSize(t2);
  if (t1 == eVMT_VARIABLE || t2 == eVMT_VARIABLE) {
    sp -= 16;
    StoreReal(sp, out);
  } else {
    sp -= 8;
    VM_Store<double>(sp, out);
  }
  VM_NEXT(1);
}

L_VarTextAppend: {
  // The text is appended in x's own block where it has room.
  RValue* const target = PopTargetForText(ctx, op + 3);
  if (target == nullptr || target->kind != VALUE_STRING) VM_BASE();
  const char* text = Code_String_Text(uint32_t(op->ki));
  if (text == nullptr) text = "";
  if (!TextFits(target->pString, text)) VM_BASE();
  target->pString = AppendText(target->pString, text);
  VM_NEXT(4);
}

L_Elem2Read: {
  int32_t row, column;
  if (!RowColumnOf(ctx, op, &row, &column)) VM_BASE();
  RValue* owner = nullptr;
  const RValue* const item = ElementForRead(EntryOf(ctx, op), row, column, &owner);
  if (item == nullptr) VM_BASE();
  sp -= 16;
  PushCopy(sp, item);
  TakeOwnership(owner);
  VM_NEXT(9);
}

L_Elem2Write: {
  int32_t row, column;
  if (!RowColumnOf(ctx, op, &row, &column)) VM_BASE();
  RValue value;
  MakeValue(uint8_t(op->valueType), sp, &value);
  if ((value.kind & VALUE_KIND_MASK) == VALUE_ARRAY) VM_BASE();
  RValue* const item = ElementForWrite(EntryOf(ctx, op), row, column);
  if (item == nullptr) VM_BASE();
  sp += VM_ItemSize(op->valueType);
  StoreElement(item, &value);
  VM_NEXT(9);
}

L_VarKArithModRem: {
  // x op k, then its mod or rem by the constant of op + 3.
  const VMOp* const modRem = op + 3;
  double x, out;
  if (!ReadReal(ctx, op, &x) || !RealArith(op->sub, x, op->k, &x)) VM_BASE();
  sp -= 16;
  if (modRem->branchIf ? !ModRemByWhole(modRem->sub == eVM_REM, x, modRem, &out)
                       : !ModRemReal(modRem->sub == eVM_REM, x, modRem->k, &out)) {
    StoreReal(sp, x);
    VM_NEXT(3);
  }
  StoreReal(sp, out);
  VM_NEXT(5);
}

L_ArithVV2Pop: {
  // Three reals a, b and c (on top): a op2 (b op1 c) into the pop's variable.
  const RValue c = VM_Load<RValue>(sp), b = VM_Load<RValue>(sp + 16), a = VM_Load<RValue>(sp + 32);
  double inner, outer;
  if (c.kind != VALUE_REAL || b.kind != VALUE_REAL || a.kind != VALUE_REAL ||
      !RealArith(op->sub, b.val, c.val, &inner) || !RealArith((op + 1)->sub, a.val, inner, &outer)) {
    VM_BASE();
  }
  RValue* const target = PopTargetForReal(ctx, op + 2);
  if (target == nullptr) VM_BASE();
  sp += 48;
  ArrayIndexError.flag = 0;
  StoreRealInto(target, outer);
  VM_NEXT(3);
}

L_KModRem: {
  const RValue l = VM_Load<RValue>(sp);
  double out;
  if (l.kind != VALUE_REAL) VM_BASE();
  if (op->branchIf ? !ModRemByWhole(op->sub == eVM_REM, l.val, op, &out)
                   : !ModRemReal(op->sub == eVM_REM, l.val, op->k, &out)) {
    VM_BASE();
  }
  StoreReal(sp, out);
  VM_NEXT(2);
}

L_VarKModRem: {
  double x, out;
  if (!ReadReal(ctx, op, &x)) VM_BASE();
  if (op->branchIf ? !ModRemByWhole(op->sub == eVM_REM, x, op, &out)
                   : !ModRemReal(op->sub == eVM_REM, x, op->k, &out)) {
    VM_BASE();
  }
  sp -= 16;
  StoreReal(sp, out);
  VM_NEXT(3);
}

L_ArithII: {
  const int32_t r = VM_Load<int32_t>(sp), l = VM_Load<int32_t>(sp + 4);
  sp += 4;
  VM_Store<int32_t>(sp, op->sub == eArith_Add ? Add32(l, r) : op->sub == eArith_Sub ? Sub32(l, r) : Mul32(l, r));
  VM_NEXT(1);
}

L_VarSCmp: {
  const RValue* const x = FirstOf(ctx, op);
  if (x == nullptr || x->kind != VALUE_STRING) VM_BASE();
  const char* text = Code_String_Text(uint32_t(op->ki));
  if (text == nullptr) text = "";
  sp -= 4;
  VM_Store(sp, CompareSign(op->sub, TextOrder(x->pString, text)));
  VM_NEXT(3);
}

L_ElemRead: {
  const RValue* const indexValue = SecondOf(ctx, op);
  int32_t index;
  if (indexValue == nullptr || indexValue->kind != VALUE_REAL || !IndexOfReal(indexValue->val, &index)) VM_BASE();
  RValue* owner = nullptr;
  const RValue* const item = ElementForRead(EntryOf(ctx, op), index, &owner);
  if (item == nullptr) VM_BASE();
  sp -= 16;
  PushCopy(sp, item);
  TakeOwnership(owner);
  VM_NEXT(4);
}

L_ElemWrite: {
  const RValue* const indexValue = SecondOf(ctx, op);
  int32_t index;
  if (indexValue == nullptr || indexValue->kind != VALUE_REAL || !IndexOfReal(indexValue->val, &index)) VM_BASE();
  RValue value;
  MakeValue(uint8_t(op->valueType), sp, &value);
  if ((value.kind & VALUE_KIND_MASK) == VALUE_ARRAY) VM_BASE();
  RValue* const item = ElementForWrite(EntryOf(ctx, op), index);
  if (item == nullptr) VM_BASE();
  sp += VM_ItemSize(op->valueType);
  StoreElement(item, &value);
  VM_NEXT(4);
}

  // The arithmetic, one handler per operation.
#define VM_ARITH_HANDLERS(OP)                                                                              \
  L_ArithVV_##OP: {                                                                                        \
    const RValue r = VM_Load<RValue>(sp), l = VM_Load<RValue>(sp + 16);                                   \
    if (r.kind == VALUE_REAL && l.kind == VALUE_REAL && VM_FITS_##OP(r.val)) {                             \
      sp += 16;                                                                                            \
      StoreReal(sp, (VM_REAL_##OP(l.val, r.val)));                                                 \
      VM_NEXT(1);                                                                                          \
    }                                                                                                      \
    if (VM_IS_ADD_##OP && r.kind == VALUE_STRING && l.kind == VALUE_STRING && l.pString != r.pString &&   \
        TextFits(l.pString, r.pString)) {                                                                  \
      char* const text = AppendText(l.pString, r.pString);                                                 \
      MemoryManager::Free(r.pString);                                                                      \
      sp += 16;                                                                                            \
      StoreText(sp, text);                                                                                 \
      VM_NEXT(1);                                                                                          \
    }                                                                                                      \
    goto L_Generic;                                                                                        \
  }                                                                                                        \
  L_ArithIV_##OP: {                                                                                        \
    const RValue l = VM_Load<RValue>(sp + 4);                                                              \
    const double r = double(VM_Load<int32_t>(sp));                                                         \
    if (l.kind == VALUE_REAL && VM_FITS_##OP(r)) {                                                         \
      sp += 4;                                                                                             \
      StoreReal(sp, (VM_REAL_##OP(l.val, r)));                                                     \
      VM_NEXT(1);                                                                                          \
    }                                                                                                      \
    goto L_Generic;                                                                                        \
  }                                                                                                        \
  L_VarKArith_##OP: {                                                                                      \
    double x;                                                                                              \
    if (!VM_FITS_##OP(op->k) || !ReadReal(ctx, op, &x)) VM_BASE();                                        \
    sp -= 16;                                                                                              \
    StoreReal(sp, (VM_REAL_##OP(x, op->k)));                                                       \
    VM_NEXT(3);                                                                                            \
  }                                                                                                        \
  L_VarUpdate_##OP: {                                                                                      \
    VariableEntry* const entry = EntryOf(ctx, op);                                                         \
    if (entry == nullptr || entry->value.kind != VALUE_REAL || !VM_FITS_##OP(op->k)) VM_BASE();            \
    entry->value.val = VM_REAL_##OP(entry->value.val, op->k);                                              \
    VM_NEXT(4);                                                                                            \
  }                                                                                                        \
  L_VarVarArith_##OP: {                                                                                    \
    const RValue* const x = FirstOf(ctx, op);                                                 \
    if (x == nullptr) VM_BASE();                                                                           \
    const RValue* const y = SecondOf(ctx, op);                                               \
    if (y == nullptr) VM_BASE();                                                                           \
    if (x->kind == VALUE_REAL && y->kind == VALUE_REAL && VM_FITS_##OP(y->val)) {                          \
      sp -= 16;                                                                                            \
      StoreReal(sp, (VM_REAL_##OP(x->val, y->val)));                                               \
      VM_NEXT(3);                                                                                          \
    }                                                                                                      \
    if (VM_IS_ADD_##OP && x->kind == VALUE_STRING && y->kind == VALUE_STRING &&                            \
        TextFits(x->pString, y->pString)) {                                                                \
      char* const text = JoinTexts(x->pString, y->pString);                                                \
      sp -= 16;                                                                                            \
      StoreText(sp, text);                                                                                 \
      VM_NEXT(3);                                                                                          \
    }                                                                                                      \
    VM_BASE();                                                                                             \
  }                                                                                                        \
  L_KArith_##OP: {                                                                                         \
    const RValue l = VM_Load<RValue>(sp);                                                                  \
    if (l.kind == VALUE_REAL && VM_FITS_##OP(op->k)) {                                                     \
      StoreReal(sp, (VM_REAL_##OP(l.val, op->k)));                                                 \
      VM_NEXT(2);                                                                                          \
    }                                                                                                      \
    VM_BASE();                                                                                             \
  }                                                                                                        \
  L_VarArith_##OP: {                                                                                       \
    const RValue* const y = FirstOf(ctx, op);                                                 \
    if (y == nullptr) VM_BASE();                                                                           \
    const RValue l = VM_Load<RValue>(sp);                                                                  \
    if (l.kind == VALUE_REAL && y->kind == VALUE_REAL && VM_FITS_##OP(y->val)) {                           \
      StoreReal(sp, (VM_REAL_##OP(l.val, y->val)));                                                \
      VM_NEXT(2);                                                                                          \
    }                                                                                                      \
    if (VM_IS_ADD_##OP && l.kind == VALUE_STRING && y->kind == VALUE_STRING &&                             \
        TextFits(l.pString, y->pString)) {                                                                 \
      StoreText(sp, AppendText(l.pString, y->pString));                                                    \
      VM_NEXT(2);                                                                                          \
    }                                                                                                      \
    VM_BASE();                                                                                             \
  }

  VM_ARITH_HANDLERS(ADD)
  VM_ARITH_HANDLERS(SUB)
  VM_ARITH_HANDLERS(MUL)
  VM_ARITH_HANDLERS(DIV)
#undef VM_ARITH_HANDLERS

  // Arithmetic of reals stored at once by the plain pop that follows.
#define VM_ARITH_POP_HANDLERS(OP)                                                                          \
  L_ArithVVPop_##OP: {                                                                                     \
    const RValue r = VM_Load<RValue>(sp), l = VM_Load<RValue>(sp + 16);                                   \
    if (r.kind != VALUE_REAL || l.kind != VALUE_REAL || !VM_FITS_##OP(r.val)) goto L_ArithVV_##OP;         \
    RValue* const target = PopTargetForReal(ctx, op + 1);                                                  \
    if (target == nullptr) goto L_ArithVV_##OP;                                                            \
    sp += 32;                                                                                              \
    ArrayIndexError.flag = 0;                                                                              \
    StoreRealInto(target, VM_REAL_##OP(l.val, r.val));                                                     \
    VM_NEXT(2);                                                                                            \
  }                                                                                                        \
  L_VarVarArithPop_##OP: {                                                                                 \
    const RValue* const x = FirstOf(ctx, op);                                                 \
    if (x == nullptr || x->kind != VALUE_REAL) goto L_VarVarArith_##OP;                                    \
    const RValue* const y = SecondOf(ctx, op);                                               \
    if (y == nullptr || y->kind != VALUE_REAL || !VM_FITS_##OP(y->val)) goto L_VarVarArith_##OP;           \
    RValue* const target = PopTargetForReal(ctx, op + 3);                                                  \
    if (target == nullptr) goto L_VarVarArith_##OP;                                                        \
    StoreRealInto(target, VM_REAL_##OP(x->val, y->val));                                                   \
    VM_NEXT(4);                                                                                            \
  }                                                                                                        \
  L_VarArithPop_##OP: {                                                                                    \
    const RValue* const y = FirstOf(ctx, op);                                                 \
    if (y == nullptr || y->kind != VALUE_REAL || !VM_FITS_##OP(y->val)) goto L_VarArith_##OP;              \
    const RValue l = VM_Load<RValue>(sp);                                                                  \
    if (l.kind != VALUE_REAL) goto L_VarArith_##OP;                                                        \
    RValue* const target = PopTargetForReal(ctx, op + 2);                                                  \
    if (target == nullptr) goto L_VarArith_##OP;                                                           \
    sp += 16;                                                                                              \
    StoreRealInto(target, VM_REAL_##OP(l.val, y->val));                                                    \
    VM_NEXT(3);                                                                                            \
  }

  VM_ARITH_POP_HANDLERS(ADD)
  VM_ARITH_POP_HANDLERS(SUB)
  VM_ARITH_POP_HANDLERS(MUL)
  VM_ARITH_POP_HANDLERS(DIV)
#undef VM_ARITH_POP_HANDLERS

  // x = x op the element at the index (one packed index, or a row and a
  // column) of the array that elem names, then the operation n further on;
  // the plain operation when either is no real.
#define VM_VAR_FROM_ELEMENT(OP, elem, n, ...)                                                              \
  do {                                                                                                     \
    VariableEntry* const entry = EntryOf(ctx, op);                                                         \
    if (entry == nullptr || entry->value.kind != VALUE_REAL) VM_BASE();                                    \
    RValue* owner = nullptr;                                                                               \
    const RValue* const item = ElementForRead(EntryOf(ctx, (elem)), __VA_ARGS__, &owner);                  \
    if (item == nullptr || item->kind != VALUE_REAL || !VM_FITS_##OP(item->val)) VM_BASE();                \
    TakeOwnership(owner);                                                                                  \
    entry->value.val = VM_REAL_##OP(entry->value.val, item->val);                                          \
    VM_NEXT(n);                                                                                            \
  } while (0)
  // x = x op a[i] and x = x op a[i, j] (the element read by the operation
  // after x's), and a[i] = x op y (the element written by the operation
  // after the sum's).
#define VM_ELEM_HANDLERS(OP)                                                                               \
  L_VarElemUpdate_##OP: {                                                                                  \
    const VMOp* const elem = op + 1;                                                                       \
    const RValue* const indexValue = SecondOf(ctx, elem);                                                  \
    int32_t index;                                                                                         \
    if (indexValue == nullptr || indexValue->kind != VALUE_REAL || !IndexOfReal(indexValue->val, &index))  \
      VM_BASE();                                                                                           \
    VM_VAR_FROM_ELEMENT(OP, elem, 7, index);                                                               \
  }                                                                                                        \
  L_VarVarArithElem_##OP: {                                                                                \
    const RValue* const x = FirstOf(ctx, op);                                                 \
    const RValue* const y = SecondOf(ctx, op);                                               \
    if (x == nullptr || y == nullptr || x->kind != VALUE_REAL || y->kind != VALUE_REAL ||                  \
        !VM_FITS_##OP(y->val))                                                                             \
      goto L_VarVarArith_##OP;                                                                             \
    const VMOp* const elem = op + 3;                                                                       \
    const RValue* const indexValue = SecondOf(ctx, elem);                                                  \
    int32_t index;                                                                                         \
    if (indexValue == nullptr || indexValue->kind != VALUE_REAL || !IndexOfReal(indexValue->val, &index))  \
      goto L_VarVarArith_##OP;                                                                             \
    RValue* const item = ElementForWrite(EntryOf(ctx, elem), index);                                       \
    if (item == nullptr) goto L_VarVarArith_##OP;                                                          \
    StoreRealElement(item, VM_REAL_##OP(x->val, y->val));                                                  \
    VM_NEXT(7);                                                                                            \
  }                                                                                                        \
  L_VarElem2Update_##OP: {                                                                                 \
    const VMOp* const elem = op + 1;                                                                       \
    int32_t row, column;                                                                                   \
    if (!RowColumnOf(ctx, elem, &row, &column)) VM_BASE();                                                 \
    VM_VAR_FROM_ELEMENT(OP, elem, 12, row, column);                                                        \
  }                                                                                                        \
  L_VarArithElem2_##OP: {                                                                                  \
    const RValue* const y = FirstOf(ctx, op);                                                              \
    if (y == nullptr || y->kind != VALUE_REAL || !VM_FITS_##OP(y->val)) goto L_VarArith_##OP;              \
    const RValue l = VM_Load<RValue>(sp);                                                                  \
    if (l.kind != VALUE_REAL) goto L_VarArith_##OP;                                                        \
    const VMOp* const elem = op + 2;                                                                       \
    int32_t row, column;                                                                                   \
    if (!RowColumnOf(ctx, elem, &row, &column)) goto L_VarArith_##OP;                                      \
    RValue* const item = ElementForWrite(EntryOf(ctx, elem), row, column);                                 \
    if (item == nullptr) goto L_VarArith_##OP;                                                             \
    sp += 16;                                                                                              \
    StoreRealElement(item, VM_REAL_##OP(l.val, y->val));                                                   \
    VM_NEXT(11);                                                                                           \
  }                                                                                                        \
  L_VarUpdateLoop_##OP: {                                                                                  \
    VariableEntry* const entry = EntryOf(ctx, op);                                                         \
    if (entry == nullptr || entry->value.kind != VALUE_REAL || !VM_FITS_##OP(op->k)) VM_BASE();            \
    const double x = VM_REAL_##OP(entry->value.val, op->k);                                                \
    entry->value.val = x;                                                                                  \
    op += 4; /* the jump to the test, where a stepping debugger may stop */                                \
    if (__builtin_expect(sp < limit, 0)) goto L_Grow;                                                      \
    if (!(op - 4)->branchIf) goto L_BTest;                                                                 \
    if (__builtin_expect(--g_VMBranchBudget < 0, 0)) goto L_Budget;                                        \
    op = ops + op->target;                                                                                 \
    if (CompareReal(op->sub, x - op->k) == op->branchIf) VM_JUMP(op->target);                              \
    VM_NEXT(4);                                                                                            \
  }

  VM_ELEM_HANDLERS(ADD)
  VM_ELEM_HANDLERS(SUB)
  VM_ELEM_HANDLERS(MUL)
  VM_ELEM_HANDLERS(DIV)
#undef VM_ELEM_HANDLERS
#undef VM_VAR_FROM_ELEMENT

#undef VM_OPEN_LOCALS
#undef VM_ENTER
#undef VM_LEAVE
#undef VM_RETURN
#undef VM_DISPATCH
#undef VM_CHECKED_DISPATCH
#undef VM_NEXT
#undef VM_JUMP
#undef VM_BASE

L_Exit:
  g_VMState.argument_count = argumentCount;
  // The value on top of the stack, if the unit left one, is its result.
  if (result != nullptr && !ctx->stopped && ctx->pFloor - sp >= 16) std::memcpy(result, sp, 16);
}

#undef VM_REAL_ADD
#undef VM_REAL_SUB
#undef VM_REAL_MUL
#undef VM_REAL_DIV
#undef VM_FITS_ADD
#undef VM_FITS_SUB
#undef VM_FITS_MUL
#undef VM_FITS_DIV
#undef VM_IS_ADD_ADD
#undef VM_IS_ADD_SUB
#undef VM_IS_ADD_MUL
#undef VM_IS_ADD_DIV
#undef VM_INLINE

// Puts everything back when a run ends, also when an error handler unwinds it.
struct RunGuard {
  VMRunContext* ctx;
  int32_t localsDepth;
  ~RunGuard() {
    VM_ReleaseWithFrames(ctx, nullptr);
    // The locals of this run and of any script call it left open.
    while (g_VMState.locals.depth > localsDepth) {
      --g_VMState.locals.depth;
      CVariableList* const locals = g_VMState.locals.ppLists[g_VMState.locals.depth];
      if (locals != nullptr) locals->Clear();
    }
    MemoryManager::Free(ctx->pHeapStack);
    ctx->pHeapStack = nullptr;
    g_VMState.pCurrentContext = nullptr;
    --g_VMNesting;
    VM_ProgramRunEnd();
  }
};

}  // namespace

void VM_Execute(const char* name, CInstance* self, CInstance* other, VMBuffer* bytecode, RValue* result,
                VMBuffer* debugInfo, const char* sourceText) {
  if (bytecode == nullptr || bytecode->m_pData == nullptr || bytecode->m_size <= 0) return;
  if (Code_GameEnded()) return;  // no game code runs after a fatal error
  if (g_VMState.callTrace) DebugConsole->Output("script = %s\n", name != nullptr ? name : "");
  if (g_VMState.disassemble) VM_Disassemble(bytecode, DebugConsole);
  if (g_VMNesting >= kVMMaxNesting) {
    VM_ReportFatalError("VM_Execute :: Code runs code more than %d levels deep", kVMMaxNesting);
    return;
  }
  int32_t badOffset = 0;
  const char* reason = nullptr;
  const VMProgram* const program = VM_ProgramOf(bytecode, &badOffset, &reason);
  if (program == nullptr) {
    VM_ReportFatalError("Malformed bytecode :: %s at offset %d in %s", reason, badOffset,
                        name != nullptr ? name : "<unknown>");
    return;
  }

  alignas(16) uint8_t stack[kVMStackChunk];
  VMRunContext ctx{};
  ctx.pStackBase = stack;
  ctx.stackSize = kVMStackChunk;
  ctx.pFrame = VM_StackTop(&ctx);
  ctx.pFloor = ctx.pFrame;
  ctx.pSelf = self;
  ctx.pOther = other;
  const VMUnit unit{bytecode, name, debugInfo, sourceText, program};
  ctx.pUnit = &unit;

  ++g_VMNesting;
  VM_ProgramRunBegin();
  RunGuard guard{&ctx, g_VMState.locals.depth};
  ctx.pLocals = VM_NewLocals();
  g_VMState.pCurrentContext = &ctx;
  ExecuteLoop(&ctx, program, result);
}

uint8_t* VM_RunInstructionAt(uint8_t* sp, VMRunContext* ctx) {
  const int32_t at = ctx->position;
  const uint8_t* const code = VM_CodeOf(ctx);
  const uint32_t word = VM_Load<uint32_t>(code + at);
  ctx->operandSize = VM_HasOperand(VM_Opcode(word)) ? g_VMOperandSizes[VM_FirstType(word)] : 0;
  ctx->position = at + 4 + ctx->operandSize;
  return kHandlers[(word >> 24) & 31](word, sp, code + at + 4, ctx);
}

void VM_Init() {
  g_CodeEngines.pVMExecute = VM_Execute;
  g_pVMBreakTrap = VM_BreakTrap;
  RValue_SetFatalErrorSink(ReportFatalText);
}
