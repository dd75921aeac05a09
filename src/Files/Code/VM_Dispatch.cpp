// The virtual machine's context, value stack, dispatch loop and data
// operations: push, pop, dup, popz, conv, the arithmetic, logical, shift and
// comparison operations, the branches and the array index check. Calls,
// returns and with live in VM_Calls.cpp and VM_With.cpp.
#include <cmath>
#include <cstddef>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Context.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

VMExtensionCall g_pVMExtensionCall = nullptr;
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
  const size_t n = r.s != nullptr ? std::strlen(r.s) : 0;
  const uint64_t total = count > 0 ? uint64_t(count) * uint64_t(n) : 0;
  // A text that no block can hold is refused rather than allocated.
  if (n != 0 && count > 0 && (uint64_t(count) > 0x7FFFFFFEu / n || total > 0x7FFFFFFEu)) return false;
  char* text = static_cast<char*>(MemoryManager::Alloc(uint32_t(total + 1), __FILE__, __LINE__, false));
  for (uint64_t k = 0; k < total; k += n) std::memcpy(text + k, r.s, n);
  text[total] = '\0';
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
    RValue v;
    v.val = from == eVMT_INT ? double(VM_Load<int32_t>(sp)) : (VM_Load<uint32_t>(sp) != 0 ? 1.0 : 0.0);
    v.flags = 0;
    v.kind = VALUE_REAL;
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
    out->instance = VM_Immediate(word);
    if (ref & kVarRefInstanceId) out->instance += 100000;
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
  RValue out;
  out.v64 = 0;
  out.flags = 0;
  out.kind = VALUE_REAL;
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
          ref.instance == eVMI_SELF ? (ctx->pSelf != nullptr ? ctx->pSelf->m_id : eVMI_SELF) : ref.instance;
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
  if (!ok) {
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
      // Checked before the unit ran: the index names a string of the table.
      const char* text = GameFile_String(VM_Load<uint32_t>(operand));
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
inline void Branch(uint32_t word, VMRunContext* ctx) { ctx->position += (VM_BranchOffset(word) - 1) * 4; }

inline uint8_t* DoB(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  Branch(word, ctx);
  return sp;
}
inline uint8_t* DoBt(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  VM_NEED(4);
  if (VM_Load<uint32_t>(sp) != 0) Branch(word, ctx);
  return sp + 4;
}
inline uint8_t* DoBf(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  VM_NEED(4);
  if (VM_Load<uint32_t>(sp) == 0) Branch(word, ctx);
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
  ctx->position = ctx->codeSize;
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
  Code_EndProcess(-1);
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
  Code_EndProcess(-1);
}

void VM_Malformed(VMRunContext* ctx, const char* what) {
  VM_Error(ctx, "Malformed bytecode :: %s at offset %d in %s", what, VM_InstructionOffset(ctx),
           ctx->pName != nullptr ? ctx->pName : "<unknown>");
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
    if (marker == kVMCallRecordTag) {
      previous = VM_Load<VMCallRecord>(floor).callerFloor;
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

void ExecuteLoop(VMRunContext* ctx, RValue* result) {
  const int32_t argumentCount = g_VMState.argument_count;
  uint8_t* sp = ctx->pFrame;
  for (;;) {
    while (ctx->position < ctx->codeSize) {
      if (__builtin_expect(sp - ctx->pStackBase < kVMStackReserve, 0)) {
        sp = VM_GrowStack(ctx, sp, 0);
        if (ctx->stopped) break;
      }
      const uint8_t* const ip = ctx->pCode + ctx->position;
      const uint32_t word = VM_Load<uint32_t>(ip);
      g_VMState.pCurrentContext = ctx;
      const uint8_t op = VM_Opcode(word);
      const int32_t operandSize = (op & kVMOpHasOperand) ? g_VMOperandSizes[VM_FirstType(word)] : 0;
      ctx->operandSize = operandSize;
      ctx->position += 4 + operandSize;
      const uint8_t* const operand = ip + 4;
      switch (op & 31) {
        case 0: sp = DoPush(word, sp, operand, ctx); break;
        case 1: sp = DoPop(word, sp, operand, ctx); break;
        case 2: sp = DoDup(word, sp, operand, ctx); break;
        case 3: sp = DoConv(word, sp, operand, ctx); break;
        case 4: sp = DoArith<Arith::Mul>(word, sp, operand, ctx); break;
        case 5: sp = DoArith<Arith::Div>(word, sp, operand, ctx); break;
        case 6: sp = DoArith<Arith::Rem>(word, sp, operand, ctx); break;
        case 7: sp = DoArith<Arith::Mod>(word, sp, operand, ctx); break;
        case 8: sp = DoArith<Arith::Add>(word, sp, operand, ctx); break;
        case 9: sp = DoArith<Arith::Sub>(word, sp, operand, ctx); break;
        case 10: sp = DoArith<Arith::And>(word, sp, operand, ctx); break;
        case 11: sp = DoArith<Arith::Or>(word, sp, operand, ctx); break;
        case 12: sp = DoArith<Arith::Xor>(word, sp, operand, ctx); break;
        case 13: sp = DoNeg(word, sp, operand, ctx); break;
        case 14: sp = DoNot(word, sp, operand, ctx); break;
        case 15: sp = DoArith<Arith::Shl>(word, sp, operand, ctx); break;
        case 16: sp = DoArith<Arith::Shr>(word, sp, operand, ctx); break;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22: sp = DoSet(word, sp, operand, ctx); break;
        case 23: sp = DoB(word, sp, operand, ctx); break;
        case 24: sp = DoBt(word, sp, operand, ctx); break;
        case 25: sp = DoBf(word, sp, operand, ctx); break;
        case 26: sp = DoCall(word, sp, operand, ctx); break;
        case 27: sp = DoPushEnv(word, sp, operand, ctx); break;
        case 28: sp = DoPopEnv(word, sp, operand, ctx); break;
        case 29: sp = DoRet(word, sp, operand, ctx); break;
        case 30: sp = DoExit(word, sp, operand, ctx); break;
        default: sp = DoPopz(word, sp, operand, ctx); break;
      }
      // Code run by a handler may have changed the current context: the next
      // instruction sets it again.
    }
    // A script that runs to the end of its code returns 0 to its caller.
    if (ctx->callDepth > 0 && !ctx->stopped) {
      g_VMState.pCurrentContext = ctx;
      sp = VM_ReturnFromScript(sp, ctx);
      continue;
    }
    break;
  }
  g_VMState.argument_count = argumentCount;
  // The value on top of the stack, if the unit left one, is its result.
  if (result != nullptr && !ctx->stopped && ctx->pFloor - sp >= 16) std::memcpy(result, sp, 16);
}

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
  }
};

}  // namespace

void VM_Execute(const char* name, CInstance* self, CInstance* other, VMBuffer* bytecode, RValue* result,
                VMBuffer* debugInfo, const char* sourceText) {
  if (bytecode == nullptr || bytecode->m_pData == nullptr || bytecode->m_size <= 0) return;
  if (g_VMState.callTrace) DebugConsole->Output("script = %s\n", name != nullptr ? name : "");
  if (g_VMNesting >= kVMMaxNesting) {
    VM_ReportFatalError("VM_Execute :: Code runs code more than %d levels deep", kVMMaxNesting);
    return;
  }
  int32_t badOffset = 0;
  const char* reason = nullptr;
  if (!VM_IsVerified(bytecode, &badOffset, &reason)) {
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
  ctx.pBytecode = bytecode;
  ctx.pCode = bytecode->m_pData;
  ctx.codeSize = bytecode->m_size;
  ctx.pName = name;
  ctx.pDebugInfo = debugInfo;
  ctx.pSourceText = sourceText;

  ++g_VMNesting;
  RunGuard guard{&ctx, g_VMState.locals.depth};
  ctx.pLocals = VM_NewLocals();
  g_VMState.pCurrentContext = &ctx;
  ExecuteLoop(&ctx, result);
}

void VM_Init() {
  g_CodeEngines.pVMExecute = VM_Execute;
  RValue_SetFatalErrorSink(ReportFatalText);
}
