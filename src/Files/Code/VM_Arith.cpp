// The value operations of the bytecode: the arithmetic, logical and shift
// operations, neg and not, the comparisons and conv, each with its general
// path over every pair of types and its error texts.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_ErrorWords.h"
#include "Files/Code/Code_TextAppend.h"
#include "Files/Code/VM_Context.h"
#include "Files/Code/VM_DispatchInternal.h"
#include "Files/Support/Support_String.h"
#include "Memory/MemoryManager.h"

namespace {

// Room for one formatted number. The longest integer text, a negative 64-bit one, has 20
// characters, and %g gives shorter ones.
constexpr int kVMTextSize = 64;

// atoi / atol of the system: decimal text, clamped to the 32-bit range.
int32_t TextToInt32(const char* text) {
  if (text == nullptr) return 0;
  // Reading in 64 bits first lets the clamp see the real size: "3000000000" gives 2147483647
  // instead of a wrapped number. Parsing stops at the first character that does not fit, so "12ab"
  // gives 12 and "abc" gives 0.
  const long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}
double TextToReal(const char* text) { return text != nullptr ? std::atof(text) : 0.0; }

char* FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a local buffer and returns a text of its own, which ends up on the value stack and
// is released by whichever operation pops it.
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
  // The type the operations branch on. For a value operand it comes from the kind found at run
  // time, so it can differ from the type the instruction declares.
  uint8_t type;
  // Decides how ReleaseOperand lets go of the operand. For a value holding a text, s and
  // value.pString are the same block, so just one of the two may be released.
  bool isValue;
  union {
    double d;
    float f;
    int32_t i;
    int64_t l;
    uint32_t b;
    char* s;
  };
  // Filled in for value operands alone; with isValue false it must not be read.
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
    // An undeclared type is no error here; it gets a type that fits none of the operations, and
    // the caller reports it in its own words.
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
  // A value is dropped as a whole whatever its kind, including arrays and kinds that ReadOperand
  // refused. A plain item owns something only when it is a text.
  if (op->isValue) {
    VM_DropValue(&op->value);
  } else if (op->type == eVMT_STRING) {
    MemoryManager::Free(op->s);
  }
}

// Floats and truth values are not numbers here, so arithmetic on a float item ends in the
// execution error. AsReal and AsInt64 rely on this test having passed, as they read other types as
// a 32-bit integer.
bool IsNumber(uint8_t t) { return t == eVMT_DOUBLE || t == eVMT_INT || t == eVMT_LONG; }
double AsReal(const VMOperand& op) {
  return op.type == eVMT_DOUBLE ? op.d : op.type == eVMT_LONG ? double(op.l) : double(op.i);
}
int64_t AsInt64(const VMOperand& op) {
  return op.type == eVMT_DOUBLE ? Real_ToInt64(op.d) : op.type == eVMT_LONG ? op.l : int64_t(op.i);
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
      // Clearing all 64 bits first leaves no stale upper half beside the 32-bit number.
      case eVMT_INT: v.v64 = 0; v.v32 = r.i; v.kind = VALUE_INT32; break;
      case eVMT_LONG: v.v64 = r.l; v.kind = VALUE_INT64; break;
      // Values made here have no truth kind, so a truth result becomes real 1 or 0.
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

// --- Arithmetic, logical and shift operations ----------------------------------


struct ArithNames {
  // For a text operand in operations other than add and mul, which have their own text forms.
  const char* stringError;
  const char* executionError;
  // Null for the operations that do not divide; NumberResult reads it in the cases of Div, Rem and
  // Mod alone.
  const char* divideByZero;
};

const ArithNames& NamesOf(Arith op) {
  // Indexed by the number of the Arith enumerator, so the rows must stay in the order of that
  // enum. ArithGeneric also recognises an error by the address of its text, which works because
  // the table is static.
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
  // The test goes by the divisor's own type, not by the type of the result: 1e-11 counts as zero,
  // 1e-9 does not, and for 5.0 divided by the integer 0 the integer test applies.
  if (r.type == eVMT_DOUBLE) return std::fabs(r.d) < kVMDivideEpsilon;
  return AsInt64(r) == 0;
}

// The string operations: concatenation and repetition. False when the pair
// does not fit the operation.
bool StringResult(Arith op, const VMOperand& l, const VMOperand& r, VMResult* out) {
  if (op == Arith::Add) {
    // Nothing is turned into text implicitly: "a" + "b" joins, "a" + 1 is refused and the caller
    // reports the execution error.
    if (l.type != eVMT_STRING || r.type != eVMT_STRING) return false;
    // A text that no string value can hold is refused rather than allocated.
    char* const text = JoinTexts(l.s, r.s);
    if (text == nullptr) return false;
    out->type = eVMT_STRING;
    out->s = text;
    return true;
  }
  // Mul: a number on the left repeats the string on the right.
  if (r.type != eVMT_STRING || (l.type != eVMT_DOUBLE && l.type != eVMT_INT)) return false;
  const int64_t count = l.type == eVMT_DOUBLE ? Real_ToInt64(l.d) : int64_t(l.i);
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
    // Two truth values give a truth value. A truth value paired with a number does not come
    // through here and fails the number test below.
    if (l.type == eVMT_BOOL && r.type == eVMT_BOOL) {
      out->type = eVMT_BOOL;
      out->b = op == Arith::And  ? (l.b == 1 && r.b == 1)
               : op == Arith::Or ? (l.b == 1 || r.b == 1)
                                 : ((l.b != 0) != (r.b != 0));
      return nullptr;
    }
  }
  if (!IsNumber(l.type) || !IsNumber(r.type)) return names.executionError;
  // A real on either side makes the result real, even against a 64-bit integer, which then loses
  // precision past 2^53. Without a real, one 64-bit operand is enough to make the result 64-bit.
  // Otherwise both operands are 32-bit, so l.i and r.i can be read directly.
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
      // Two integers stay integers, so 7 / 2 gives 3, while 7.0 / 2 gives 3.5.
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
      // The divisor is tested after its conversion to an integer, because that integer is what
      // divides. A real such as 1e-9, which Div accepts, has to be caught here. 7.0 and 2.0 give
      // 3.0: the quotient is an integer, but the type stays real.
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
        // fmod takes the sign of the left operand: -7.0 mod 3.0 gives -1.0.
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
      // With a real or a 64-bit operand the bits are combined as 64-bit integers and then turned
      // back into the result's type: 6.0 & 3.0 is computed as 6 & 3 and gives 2.0.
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
        // Just the low 8 bits of the count are used, so 256 shifts by 0 and -1 by 255. Counts of
        // 32 and more are handled apart because C++ leaves such shifts undefined: a left shift
        // gives 0, a right shift leaves the sign, -1 or 0.
        const uint32_t count = uint32_t(r.i) & 0xFF;
        out->type = eVMT_INT;
        // Shifting the unsigned pattern lets bits run off the top without signed overflow: 1 << 31
        // gives INT32_MIN.
        if (op == Arith::Shl) out->i = count >= 32 ? 0 : int32_t(uint32_t(l.i) << count);
        else out->i = count >= 32 ? (l.i < 0 ? -1 : 0) : (l.i >> count);
        return nullptr;
      }
      const int64_t a = AsInt64(l);
      // The same rules with a limit of 64. A 64-bit count alone is enough to get here, so the
      // integer 1 shifted left by a 64-bit 40 gives 1099511627776 and not 0.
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

// The general path for operands of mixed or unusual types. The right operand lies on top with the
// first type, the left one above it in memory with the second. Both are popped and released
// whether or not the operation succeeds, and an error pushes nothing.
uint8_t* ArithGeneric(Arith op, uint32_t word, uint8_t* sp, VMRunContext* ctx) {
  const uint8_t t1 = VM_FirstType(word), t2 = VM_SecondType(word);
  const int32_t w1 = VM_ItemSize(t1), w2 = VM_ItemSize(t2);
  VM_NEED(w1 + w2);
  VMOperand r, l;
  const ValueRule rule = op == Arith::Mul ? ValueRule::Mul : ValueRule::Arith;
  const char* error = ReadOperand(sp, t1, rule, &r);
  // The left operand is read even when the right one was refused, as ReleaseOperand needs both
  // filled in. With two refusals the text for the right operand is reported.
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
  // The result must not share a block with an operand, since both are released before it is
  // pushed.
  ReleaseOperand(&r);
  ReleaseOperand(&l);
  if (error != nullptr) {
    char words[128];
    // The description of the operand types goes with the two type errors; a refusal from
    // ReadOperand or a division by zero stands alone.
    if ((error == NamesOf(op).stringError || error == NamesOf(op).executionError) &&
        Code_ArithKindsWords(op, l.type, r.type, words, sizeof words))
      VM_Error(ctx, "%s\n%s", error, words);
    else
      VM_Error(ctx, "%s", error);
    return sp;
  }
  return PushResult(sp, result, t1 == eVMT_VARIABLE || t2 == eVMT_VARIABLE);
}

}  // namespace

// The common pairs of add, sub and mul without leaving the fast path: two
// reals in values, a real value and an integer, two integers, two reals.
template <Arith kOp>
uint8_t* DoArith(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  // The other operations compile to the general path alone.
  if constexpr (kOp == Arith::Add || kOp == Arith::Sub || kOp == Arith::Mul) {
    const uint32_t types = (word >> 16) & 0xFF;  // second << 4 | first
    auto apply = [](double a, double b) {
      return kOp == Arith::Add ? a + b : kOp == Arith::Sub ? a - b : a * b;
    };
    if (types == ((eVMT_VARIABLE << 4) | eVMT_VARIABLE)) {
      // With too few bytes for two values nothing is reported here; control falls through to
      // ArithGeneric, whose own check deals with it. The same goes for values of other kinds, as
      // nothing has been popped yet.
      if (ctx->pFloor - sp >= 32) {
        RValue r = VM_Load<RValue>(sp), l = VM_Load<RValue>(sp + 16);
        // Reals own no memory, so these two can be overwritten without a release; a text or an
        // array has to take the general path.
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
        // The integer takes the 4 bytes on top and the value the 16 above them. Dropping those 4
        // leaves sp at the value's place, where the result is written.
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
      // Two 32-bit integers stay 32-bit here, just as in NumberResult; both paths must agree on
      // the result's type.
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
// The template body is visible in this source file alone, so each operation used elsewhere needs
// its instantiation here. A new Arith entry also needs a row in NamesOf and a case in
// NumberResult.
template uint8_t* DoArith<Arith::Add>(uint32_t, uint8_t*, const uint8_t*, VMRunContext*);
template uint8_t* DoArith<Arith::Sub>(uint32_t, uint8_t*, const uint8_t*, VMRunContext*);
template uint8_t* DoArith<Arith::Mul>(uint32_t, uint8_t*, const uint8_t*, VMRunContext*);
template uint8_t* DoArith<Arith::Div>(uint32_t, uint8_t*, const uint8_t*, VMRunContext*);
template uint8_t* DoArith<Arith::Rem>(uint32_t, uint8_t*, const uint8_t*, VMRunContext*);
template uint8_t* DoArith<Arith::Mod>(uint32_t, uint8_t*, const uint8_t*, VMRunContext*);
template uint8_t* DoArith<Arith::And>(uint32_t, uint8_t*, const uint8_t*, VMRunContext*);
template uint8_t* DoArith<Arith::Or>(uint32_t, uint8_t*, const uint8_t*, VMRunContext*);
template uint8_t* DoArith<Arith::Xor>(uint32_t, uint8_t*, const uint8_t*, VMRunContext*);
template uint8_t* DoArith<Arith::Shl>(uint32_t, uint8_t*, const uint8_t*, VMRunContext*);
template uint8_t* DoArith<Arith::Shr>(uint32_t, uint8_t*, const uint8_t*, VMRunContext*);

// --- Unary operations ------------------------------------------------------------

uint8_t* DoNeg(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  const uint8_t t = VM_FirstType(word);
  VM_NEED(VM_ItemSize(t));
  switch (t) {
    case eVMT_DOUBLE: VM_Store(sp, -VM_Load<double>(sp)); return sp;
    case eVMT_FLOAT: VM_Store(sp, -VM_Load<float>(sp)); return sp;
    // Subtracting from 0 with the helper avoids unary minus, which is undefined for INT32_MIN.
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
    // Truth values are negated logically, so any nonzero word becomes 0. The number types below
    // are inverted bit by bit instead: 0 gives -1 and 5 gives -6.
    case eVMT_BOOL: VM_Store<uint32_t>(sp, VM_Load<uint32_t>(sp) == 0 ? 1u : 0u); return sp;
    case eVMT_INT: VM_Store(sp, ~VM_Load<int32_t>(sp)); return sp;
    case eVMT_LONG: VM_Store(sp, ~VM_Load<int64_t>(sp)); return sp;
    case eVMT_DOUBLE: VM_Store(sp, double(~Real_ToInt64(VM_Load<double>(sp)))); return sp;
    case eVMT_FLOAT: VM_Store(sp, float(~Real_BitsToInt32(VM_Load<float>(sp)))); return sp;
    case eVMT_STRING: VM_Error(ctx, "DoNot :: Execution Engine - Cannot operate on string type"); return sp;
    case eVMT_VARIABLE: break;
    default: return sp;
  }
  RValue v = VM_Load<RValue>(sp);
  switch (RValue_Kind(&v)) {
    // A real is inverted as a 64-bit integer and stays real: 5.0 gives -6.0. Code that wants a
    // logical not has to convert to a truth value first.
    case VALUE_REAL: v.val = double(~Real_ToInt64(v.val)); break;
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

namespace {

bool IsRealOrWide(uint8_t t) { return t == eVMT_DOUBLE || t == eVMT_LONG; }

// A real or a 64-bit integer against a truth value: the sign of the
// difference truncated toward zero (a NaN difference counts as 0). Taken on
// the whole difference, so no number past 32 bits changes sides.
int TruthDifferenceSign(const VMOperand& l, const VMOperand& r) {
  // The caller pairs a truth value with a real or a 64-bit integer, so when one side is 64-bit the
  // other is the truth value in b.
  if (l.type == eVMT_LONG || r.type == eVMT_LONG) {
    const int64_t x = l.type == eVMT_LONG ? l.l : int64_t(l.b);
    const int64_t y = r.type == eVMT_LONG ? r.l : int64_t(r.b);
    return SignOf(x, y);
  }
  const double x = l.type == eVMT_DOUBLE ? l.d : double(l.b);
  const double y = r.type == eVMT_DOUBLE ? r.d : double(r.b);
  // Differences smaller than 1 count as equal: 1.5 against true gives 0.5, truncated to 0, while
  // 2.5 against true gives 1.5 and so the sign 1.
  const double d = std::trunc(x - y);
  return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// Compares pairs that the short paths of DoSet leave over, branching on the effective types rather
// than the declared ones. Both operands are popped and released in either outcome; success pushes
// one 4-byte truth value, an error nothing.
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
    // Two 32-bit integers are left to the next branch, which needs no difference and so stays
    // exact.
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
      // An undefined value arrives here as a truth value and a pointer as an integer, as
      // ReadOperand sets them up under the Set rule.
      const int32_t x = a == eVMT_INT ? l.i : int32_t(l.b);
      const int32_t y = b == eVMT_INT ? r.i : int32_t(r.b);
      outcome = CompareSign(op, SignOf(x, y));
    } else if ((IsRealOrWide(a) && b == eVMT_BOOL) || (a == eVMT_BOOL && IsRealOrWide(b))) {
      outcome = CompareSign(op, TruthDifferenceSign(l, r));
    } else if (a == eVMT_STRING && b == eVMT_STRING) {
      int c;
      // strcmp must not be given null. A null text counts as equal to an empty text or to another
      // null.
      if (l.s == nullptr || r.s == nullptr) {
        const char* other = l.s == nullptr ? r.s : l.s;
        c = (other == nullptr || other[0] == '\0') ? 0 : 1;
      } else {
        c = std::strcmp(l.s, r.s);
      }
      outcome = CompareSign(op, c < 0 ? -1 : c > 0 ? 1 : 0);
      // One block held by both operands is released once.
      if (l.s == r.s) {
        // Disarms the left operand after the outcome is known: ReleaseOperand then finds nothing
        // to free in it, and the right one frees the block.
        if (l.isValue) l.value.kind = VALUE_UNDEFINED;
        else l.type = eVMT_BOOL;
      }
    } else if ((a == eVMT_STRING && b == eVMT_BOOL) || (a == eVMT_BOOL && b == eVMT_STRING)) {
      // Against a truth value the text's content plays no part: a text that is not null counts as
      // 1, even "" or "false".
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
    char words[128];
    // Compared by content because the same literal written in two places need not have one
    // address.
    if (std::strcmp(error, "DoSet :: Invalid comparison type") == 0) {
      Code_CompareKindsWords(l.type, r.type, words, sizeof words);
      VM_Error(ctx, "%s\n%s", error, words);
    } else {
      VM_Error(ctx, "%s", error);
    }
    return sp;
  }
  sp -= 4;
  VM_Store(sp, outcome);
  return sp;
}

}  // namespace

// The frequent pairs are settled here without building operands. Whatever does not match exactly,
// by type, by kind or by the bytes available, goes on to SetGeneric with the stack still
// untouched.
uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  const uint32_t types = (word >> 16) & 0xFF;
  if (types == ((eVMT_VARIABLE << 4) | eVMT_INT)) {
    if (ctx->pFloor - sp >= 20) {
      const RValue l = VM_Load<RValue>(sp + 4);
      if (RValue_Kind(&l) == VALUE_REAL) {
        const double d = l.val - double(VM_Load<int32_t>(sp));
        // 20 bytes of operands make way for a 4-byte truth value, so sp moves by 16; for two
        // values further down it is 32 less 4, or 28.
        sp += 16;
        VM_Store(sp, CompareReal(VM_Opcode(word), d));
        return sp;
      }
    }
  } else if (types == ((eVMT_INT << 4) | eVMT_INT)) {
    VM_NEED(8);
    const int32_t r = VM_Load<int32_t>(sp), l = VM_Load<int32_t>(sp + 4);
    sp += 4;
    // Goes by the sign of the comparison instead of subtracting, as INT32_MIN - 1 would overflow.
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
      // 16 bytes shrink to 4. A real is true above 0.5, so 0.5 itself is false; it owns nothing
      // that would need a release.
      sp += 12;
      VM_Store<uint32_t>(sp, v.val > 0.5 ? 1u : 0u);
      return sp;
    }
  } else if ((from == eVMT_INT || from == eVMT_BOOL) && to == eVMT_VARIABLE) {
    const RValue v =
        VM_RealValue(from == eVMT_INT ? double(VM_Load<int32_t>(sp)) : (VM_Load<uint32_t>(sp) != 0 ? 1.0 : 0.0));
    // The item grows from 4 to 16 bytes, which is why the number is read before sp moves down.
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
      // An undefined value converts like a truth value taken from its 32-bit payload, although
      // arithmetic refuses it.
      case VALUE_UNDEFINED: src.type = eVMT_BOOL; src.b = uint32_t(src.value.v32); break;
      case VALUE_PTR: error = "illegal pointer use"; break;
      case VALUE_ARRAY: error = "illegal array use"; break;
      default: error = "Malformed variable"; break;
    }
    // A value converted to a value is refused, like the equal types below; the operand is still
    // released.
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
  // True when the source's text block itself becomes the result. Releasing the source would then
  // free the text that is about to be pushed.
  bool textHandedOver = false;
  if (error == nullptr) {
    const uint8_t t = src.type;
    switch (to) {
      case eVMT_DOUBLE:
        switch (t) {
          case eVMT_DOUBLE: out.d = src.d; break;
          case eVMT_FLOAT: out.d = double(Real_ToInt64(src.f)); break;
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
      case eVMT_INT: {
        // An index, an instance or a count holds the ends of the 32-bit
        // range; a bit pattern keeps its low word. Which one this
        // conversion makes was found when the unit was checked.
        const bool quantity = ctx->pUnit->pProgram->quantityConvs[size_t(ctx->position - 4) / 4] != 0;
        switch (t) {
          case eVMT_DOUBLE: out.i = quantity ? Real_QuantityToInt32(src.d) : Real_BitsToInt32(src.d); break;
          case eVMT_FLOAT: out.i = quantity ? Real_QuantityToInt32(src.f) : Real_BitsToInt32(src.f); break;
          case eVMT_INT: out.i = src.i; break;
          // For 4294967301, which is 2^32 + 5, a quantity becomes 2147483647, while a bit pattern
          // becomes 5.
          case eVMT_LONG: out.i = quantity ? Real_QuantityOfInt64(src.l) : Real_BitsLowWord(src.l); break;
          case eVMT_BOOL: out.i = src.b != 0 ? 1 : 0; break;
          case eVMT_STRING: out.i = TextToInt32(src.s); break;
          default: error = "DoConv :: Execution Error"; break;
        }
        break;
      }
      case eVMT_LONG:
        switch (t) {
          case eVMT_DOUBLE: out.l = Real_ToInt64(src.d); break;
          case eVMT_FLOAT: out.l = Real_ToInt64(src.f); break;
          case eVMT_INT: out.l = src.i; break;
          case eVMT_LONG: out.l = src.l; break;
          case eVMT_BOOL: out.l = src.b != 0 ? 1 : 0; break;
          // Text is held to the 32-bit range even for a 64-bit target: "3000000000" gives
          // 2147483647.
          case eVMT_STRING: out.l = TextToInt32(src.s); break;
          default: error = "DoConv :: Execution Error"; break;
        }
        break;
      case eVMT_BOOL:
        switch (t) {
          case eVMT_DOUBLE: out.b = src.d > 0.5; break;
          case eVMT_FLOAT: out.b = src.f > 0.5f; break;
          // Integers are true when positive, so -1 is false here, unlike a truth word, where
          // anything but 0 is true.
          case eVMT_INT: out.b = src.i > 0; break;
          case eVMT_LONG: out.b = src.l > 0; break;
          case eVMT_BOOL: out.b = src.b != 0; break;
          // Just the exact text "true" counts; "True", "1" and a null text are false.
          case eVMT_STRING: out.b = src.s != nullptr && std::strcmp(src.s, "true") == 0; break;
          default: error = "DoConv :: Execution Error"; break;
        }
        break;
      case eVMT_STRING:
        switch (t) {
          // %g keeps six significant digits: 1234567 becomes "1.23457e+06" and 0.5 stays "0.5".
          case eVMT_DOUBLE: out.s = FormatText("%g", src.d); break;
          case eVMT_FLOAT: out.s = FormatText("%g", double(src.f)); break;
          case eVMT_INT: out.s = FormatText("%d", src.i); break;
          case eVMT_LONG: out.s = FormatText("%lld", static_cast<long long>(src.l)); break;
          case eVMT_BOOL: out.s = NewText(src.b != 0 ? "true" : "false"); break;
          // The block moves to the new item uncopied, also when it comes out of a value.
          case eVMT_STRING: out.s = src.s; textHandedOver = true; break;
          default: error = "DoConv :: Execution Error"; break;
        }
        break;
      case eVMT_VARIABLE:
        // Numbers of all types become reals in a value, so a 64-bit integer past 2^53 is rounded:
        // 9007199254740993 becomes 9007199254740992. Text is the one source that changes the kind.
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
  // Popped here for success and error alike; src still holds what the item owned, so the release
  // can follow.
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
