// The fast forms of the dispatch loop's arithmetic operations (the groups of
// four of VM_Operations.h), one template per group, by VMArith. Each takes
// the context, the operation and the stack pointer and returns the
// operations it did (its span), or kVMNotDone when its values are not the
// ones it handles: then it changed nothing, and the loop runs the
// operation's plainer form. Included by the loop's file only: all of them
// are always inline, so the loop keeps the values in registers.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Files/Code/VM_FastPaths.h"
#include "Files/Code/VM_Program.h"

// A fast form that did nothing (see above).
constexpr int32_t kVMNotDone = 0;

// The real arithmetic of the four operations; a division whose divisor is
// too small is left to the handler, which reports it.
template <VMArith kA>
static VM_INLINE double RealOp(double a, double b) {
  if constexpr (kA == eArith_Add) return a + b;
  if constexpr (kA == eArith_Sub) return a - b;
  if constexpr (kA == eArith_Mul) return a * b;
  return a / b;
}
template <VMArith kA>
static VM_INLINE bool RealFits(double b) {
  if constexpr (kA == eArith_Div) return std::fabs(b) >= kVMDivideEpsilon;
  return true;
}

// The operations that an element access covers, its checks included.
static VM_INLINE int32_t VMElemSpan(const VMOp* elem) { return VMElemSpanOf(elem->branchIf); }
static VM_INLINE int32_t VMElem2Span(const VMOp* elem) { return VMElem2SpanOf(elem->branchIf); }

// Two values, or two texts joined by an add.
template <VMArith kA>
static VM_INLINE int32_t ArithVV(VMRunContext*, const VMOp*, uint8_t*& sp) {
  const RValue r = VM_Load<RValue>(sp), l = VM_Load<RValue>(sp + 16);
  if (r.kind == VALUE_REAL && l.kind == VALUE_REAL && RealFits<kA>(r.val)) {
    sp += 16;
    StoreReal(sp, RealOp<kA>(l.val, r.val));
    return VMSpan(eOp_ArithVV);
  }
  char* text = l.pString;
  if (kA == eArith_Add && r.kind == VALUE_STRING && l.kind == VALUE_STRING && l.pString != r.pString &&
      AppendText(&text, r.pString)) {
    MemoryManager::Free(r.pString);
    sp += 16;
    StoreText(sp, text);
    return VMSpan(eOp_ArithVV);
  }
  return kVMNotDone;
}

template <VMArith kA>
static VM_INLINE int32_t ArithIV(VMRunContext*, const VMOp*, uint8_t*& sp) {
  const RValue l = VM_Load<RValue>(sp + 4);
  const double r = double(VM_Load<int32_t>(sp));
  if (l.kind != VALUE_REAL || !RealFits<kA>(r)) return kVMNotDone;
  sp += 4;
  StoreReal(sp, RealOp<kA>(l.val, r));
  return VMSpan(eOp_ArithIV);
}

// x op k, x read the way its source allows (ReadSource).
template <VMArith kA, VMSource kS = VMSource::Var>
static VM_INLINE int32_t VarKArith(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  double x;
  if (!RealFits<kA>(op->k) || !ReadSource<kS>(ctx, op, &x)) return kVMNotDone;
  sp -= 16;
  StoreReal(sp, RealOp<kA>(x, op->k));
  return VMSpan(eOp_VarKArith);
}
// The same of one of the script's own arguments.
template <VMArith kA>
static VM_INLINE int32_t ArgKArith(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  return VarKArith<kA, VMSource::Arg>(ctx, op, sp);
}

// x = x op k, x's entry found the way its source allows (EntryOfSource),
// the new x in *x: false when x is no real (nothing changed). Also the
// first part of an eOp_VarUpdateLoop.
template <VMArith kA, VMSource kS = VMSource::Var>
static VM_INLINE bool VarUpdateStep(VMRunContext* ctx, const VMOp* op, double* x) {
  VariableEntry* const entry = EntryOfSource<kS>(ctx, op);
  if (entry == nullptr || entry->value.kind != VALUE_REAL || !RealFits<kA>(op->k)) return false;
  *x = RealOp<kA>(entry->value.val, op->k);
  entry->value.val = *x;
  return true;
}
template <VMArith kA, VMSource kS = VMSource::Var>
static VM_INLINE int32_t VarUpdate(VMRunContext* ctx, const VMOp* op, uint8_t*&) {
  double x;
  return VarUpdateStep<kA, kS>(ctx, op, &x) ? VMSpan(eOp_VarUpdate) : kVMNotDone;
}

template <VMArith kA>
static VM_INLINE int32_t VarVarArith(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  const RValue* const x = FirstOf(ctx, op);
  if (x == nullptr) return kVMNotDone;
  const RValue* const y = SecondOf(ctx, op);
  if (y == nullptr) return kVMNotDone;
  if (x->kind == VALUE_REAL && y->kind == VALUE_REAL && RealFits<kA>(y->val)) {
    sp -= 16;
    StoreReal(sp, RealOp<kA>(x->val, y->val));
    return VMSpan(eOp_VarVarArith);
  }
  char* text;
  if (kA == eArith_Add && x->kind == VALUE_STRING && y->kind == VALUE_STRING &&
      (text = JoinTexts(x->pString, y->pString)) != nullptr) {
    sp -= 16;
    StoreText(sp, text);
    return VMSpan(eOp_VarVarArith);
  }
  return kVMNotDone;
}

template <VMArith kA>
static VM_INLINE int32_t KArith(VMRunContext*, const VMOp* op, uint8_t*& sp) {
  const RValue l = VM_Load<RValue>(sp);
  if (l.kind != VALUE_REAL || !RealFits<kA>(op->k)) return kVMNotDone;
  StoreReal(sp, RealOp<kA>(l.val, op->k));
  return VMSpan(eOp_KArith);
}

template <VMArith kA>
static VM_INLINE int32_t VarArith(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  const RValue* const y = FirstOf(ctx, op);
  if (y == nullptr) return kVMNotDone;
  const RValue l = VM_Load<RValue>(sp);
  if (l.kind == VALUE_REAL && y->kind == VALUE_REAL && RealFits<kA>(y->val)) {
    StoreReal(sp, RealOp<kA>(l.val, y->val));
    return VMSpan(eOp_VarArith);
  }
  char* text = l.pString;
  if (kA == eArith_Add && l.kind == VALUE_STRING && y->kind == VALUE_STRING && AppendText(&text, y->pString)) {
    StoreText(sp, text);
    return VMSpan(eOp_VarArith);
  }
  return kVMNotDone;
}

// --- Arithmetic of reals stored at once by the plain pop that follows -------------

template <VMArith kA>
static VM_INLINE int32_t ArithVVPop(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  const RValue r = VM_Load<RValue>(sp), l = VM_Load<RValue>(sp + 16);
  if (r.kind != VALUE_REAL || l.kind != VALUE_REAL || !RealFits<kA>(r.val)) return kVMNotDone;
  RValue* const target = PopTargetForReal(ctx, op + VMLastOf(eOp_ArithVVPop));
  if (target == nullptr) return kVMNotDone;
  sp += 32;
  ArrayIndexError.flag = 0;
  StoreRealInto(target, RealOp<kA>(l.val, r.val));
  return VMSpan(eOp_ArithVVPop);
}

template <VMArith kA>
static VM_INLINE int32_t VarVarArithPop(VMRunContext* ctx, const VMOp* op, uint8_t*&) {
  const RValue* const x = FirstOf(ctx, op);
  if (x == nullptr || x->kind != VALUE_REAL) return kVMNotDone;
  const RValue* const y = SecondOf(ctx, op);
  if (y == nullptr || y->kind != VALUE_REAL || !RealFits<kA>(y->val)) return kVMNotDone;
  // x = x op y stores into x's own slot, a real (no second search).
  const VMOp* const pop = op + VMLastOf(eOp_VarVarArithPop);
  RValue* const target =
      pop->id == op->id && pop->inst == op->inst ? const_cast<RValue*>(x) : PopTargetForReal(ctx, pop);
  if (target == nullptr) return kVMNotDone;
  StoreRealInto(target, RealOp<kA>(x->val, y->val));
  return VMSpan(eOp_VarVarArithPop);
}

template <VMArith kA>
static VM_INLINE int32_t VarArithPop(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  const RValue* const y = FirstOf(ctx, op);
  if (y == nullptr || y->kind != VALUE_REAL || !RealFits<kA>(y->val)) return kVMNotDone;
  const RValue l = VM_Load<RValue>(sp);
  if (l.kind != VALUE_REAL) return kVMNotDone;
  RValue* const target = PopTargetForReal(ctx, op + VMLastOf(eOp_VarArithPop));
  if (target == nullptr) return kVMNotDone;
  sp += 16;
  StoreRealInto(target, RealOp<kA>(l.val, y->val));
  return VMSpan(eOp_VarArithPop);
}

// --- Arithmetic with an element of an array -----------------------------------------

// x = x op the element at the index (one packed index, or a row and a
// column) of the array that elem names; false when either is no real.
template <VMArith kA, typename... Index>
static VM_INLINE bool VarFromElement(VMRunContext* ctx, const VMOp* op, const VMOp* elem, Index... index) {
  VariableEntry* const entry = EntryOf(ctx, op);
  if (entry == nullptr || entry->value.kind != VALUE_REAL) return false;
  RValue* owner = nullptr;
  const RValue* const item = ElementForRead<true>(EntryOf(ctx, elem), index..., &owner);
  if (item == nullptr || !RealFits<kA>(item->val)) return false;
  TakeOwnership(owner);
  entry->value.val = RealOp<kA>(entry->value.val, item->val);
  return true;
}

// x = x op a[i] (the element read by the operation after x's).
template <VMArith kA>
static VM_INLINE int32_t VarElemUpdate(VMRunContext* ctx, const VMOp* op, uint8_t*&) {
  const VMOp* const elem = op + 1;
  int32_t index;
  if (!ColumnOfValue(SecondOf(ctx, elem), &index) || !VarFromElement<kA>(ctx, op, elem, index)) return kVMNotDone;
  return VMSpan(eOp_VarElemUpdate) + elem->branchIf;
}

// a[i] = x op y (the element written by the operation after the sum's).
template <VMArith kA>
static VM_INLINE int32_t VarVarArithElem(VMRunContext* ctx, const VMOp* op, uint8_t*&) {
  const RValue* const x = FirstOf(ctx, op);
  const RValue* const y = SecondOf(ctx, op);
  if (x == nullptr || y == nullptr || x->kind != VALUE_REAL || y->kind != VALUE_REAL || !RealFits<kA>(y->val))
    return kVMNotDone;
  const VMOp* const elem = op + VMSpan(eOp_VarVarArith);
  int32_t index;
  if (!ColumnOfValue(SecondOf(ctx, elem), &index)) return kVMNotDone;
  RValue* const item = ElementForWrite(EntryOf(ctx, elem), index);
  if (item == nullptr) return kVMNotDone;
  StoreRealElement(item, RealOp<kA>(x->val, y->val));
  return VMSpan(eOp_VarVarArith) + VMElemSpan(elem);
}

// x = x op a[i, j] (the element read by an eOp_Elem2Read after x's).
template <VMArith kA>
static VM_INLINE int32_t VarElem2Update(VMRunContext* ctx, const VMOp* op, uint8_t*&) {
  const VMOp* const elem = op + 1;
  int32_t row, column;
  if (!RowColumnOf(ctx, elem, &row, &column) || !VarFromElement<kA>(ctx, op, elem, row, column)) return kVMNotDone;
  return VMSpan(eOp_VarElem2Update) + 2 * elem->branchIf;
}

// a[i, j] = top op y (the element written by the eOp_Elem2Write after it).
template <VMArith kA>
static VM_INLINE int32_t VarArithElem2(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  const RValue* const y = FirstOf(ctx, op);
  if (y == nullptr || y->kind != VALUE_REAL || !RealFits<kA>(y->val)) return kVMNotDone;
  const RValue l = VM_Load<RValue>(sp);
  if (l.kind != VALUE_REAL) return kVMNotDone;
  const VMOp* const elem = op + VMSpan(eOp_VarArith);
  int32_t row, column;
  if (!RowColumnOf(ctx, elem, &row, &column)) return kVMNotDone;
  RValue* const item = ElementForWrite(EntryOf(ctx, elem), row, column);
  if (item == nullptr) return kVMNotDone;
  sp += 16;
  StoreRealElement(item, RealOp<kA>(l.val, y->val));
  return VMSpan(eOp_VarArith) + VMElem2Span(elem);
}

// x = x op k for a user variable x of self (IsSelfField).
template <VMArith kA>
static VM_INLINE int32_t SelfFieldUpdate(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  return VarUpdate<kA, VMSource::SelfField>(ctx, op, sp);
}

// --- Mod and rem, comparisons, conversions ---------------------------------------------

// mod or rem of two numbers, each a value, a double or an integer.
static VM_INLINE int32_t ModRem(VMRunContext*, const VMOp* op, uint8_t*& sp) {
  const uint8_t t1 = VM_FirstType(op->word), t2 = VM_SecondType(op->word);
  const bool rem = VM_Opcode(op->word) == eVM_REM;
  if (t1 == eVMT_INT && t2 == eVMT_INT) {
    const int32_t r = VM_Load<int32_t>(sp), l = VM_Load<int32_t>(sp + 4);
    if (r == 0) return kVMNotDone;
    sp += 4;
    VM_Store<int32_t>(sp, rem ? Quot32(l, r) : Rem32(l, r));
    return 1;
  }
  const int32_t w1 = VM_ItemSize(t1);
  double r, l, out;
  if (!OperandReal(sp, t1, &r) || !OperandReal(sp + w1, t2, &l) || !ModRemReal(rem, l, r, &out)) return kVMNotDone;
  sp += w1 + VM_ItemSize(t2);
  if (t1 == eVMT_VARIABLE || t2 == eVMT_VARIABLE) {
    sp -= 16;
    StoreReal(sp, out);
  } else {
    sp -= 8;
    VM_Store<double>(sp, out);
  }
  return 1;
}

// l mod k (or rem) by the constant of op, when l is a real.
static VM_INLINE bool ModRemByConstant(const VMOp* op, double l, double* out) {
  return op->branchIf ? ModRemByWhole(op->sub == eVM_REM, l, op, out) : ModRemReal(op->sub == eVM_REM, l, op->k, out);
}

static VM_INLINE int32_t KModRem(VMRunContext*, const VMOp* op, uint8_t*& sp) {
  const RValue l = VM_Load<RValue>(sp);
  double out;
  if (l.kind != VALUE_REAL || !ModRemByConstant(op, l.val, &out)) return kVMNotDone;
  StoreReal(sp, out);
  return VMSpan(eOp_KModRem);
}

static VM_INLINE int32_t VarKModRem(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  double x, out;
  if (!ReadReal(ctx, op, &x) || !ModRemByConstant(op, x, &out)) return kVMNotDone;
  sp -= 16;
  StoreReal(sp, out);
  return VMSpan(eOp_VarKModRem);
}

// x op k, then its mod or rem by the constant of the eOp_KModRem after it;
// when the mod or rem fails, the sequence runs from its start plainly (and
// that operation reports it).
static VM_INLINE int32_t VarKArithModRem(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  const VMOp* const modRem = op + VMSpan(eOp_VarKArith);
  double x, out;
  if (!ReadReal(ctx, op, &x) || !RealArith(op->sub, x, op->k, &x) || !ModRemByConstant(modRem, x, &out))
    return kVMNotDone;
  sp -= 16;
  StoreReal(sp, out);
  return VMSpan(eOp_VarKArithModRem);
}

// Three reals a, b and c (on top): a op2 (b op1 c) into the pop's variable.
// (The kinds are tested together before any value is read: VALUE_REAL is 0.)
static VM_INLINE int32_t ArithVV2Pop(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  constexpr int32_t kKind = offsetof(RValue, kind);
  static_assert(VALUE_REAL == 0, "the kinds of three reals or to 0");
  if ((VM_Load<uint32_t>(sp + kKind) | VM_Load<uint32_t>(sp + 16 + kKind) | VM_Load<uint32_t>(sp + 32 + kKind)) != 0)
    return kVMNotDone;
  const double c = VM_Load<double>(sp), b = VM_Load<double>(sp + 16), a = VM_Load<double>(sp + 32);
  double inner, outer;
  if (!RealArith(op->sub, b, c, &inner) || !RealArith((op + 1)->sub, a, inner, &outer)) return kVMNotDone;
  RValue* const target = PopTargetForReal(ctx, op + VMLastOf(eOp_ArithVV2Pop));
  if (target == nullptr) return kVMNotDone;
  sp += 48;
  ArrayIndexError.flag = 0;
  StoreRealInto(target, outer);
  return VMSpan(eOp_ArithVV2Pop);
}

static VM_INLINE int32_t ArithII(VMRunContext*, const VMOp* op, uint8_t*& sp) {
  const int32_t r = VM_Load<int32_t>(sp), l = VM_Load<int32_t>(sp + 4);
  sp += 4;
  VM_Store<int32_t>(sp, op->sub == eArith_Add ? Add32(l, r) : op->sub == eArith_Sub ? Sub32(l, r) : Mul32(l, r));
  return 1;
}

static VM_INLINE int32_t CmpVV(VMRunContext*, const VMOp* op, uint8_t*& sp) {
  const RValue r = VM_Load<RValue>(sp), l = VM_Load<RValue>(sp + 16);
  if (r.kind == VALUE_REAL && l.kind == VALUE_REAL) {
    sp += 28;
    VM_Store(sp, CompareReal(op->sub, l.val - r.val));
    return 1;
  }
  if (r.kind == VALUE_STRING && l.kind == VALUE_STRING) {
    const uint32_t outcome = CompareSign(op->sub, TextOrder(l.pString, r.pString));
    MemoryManager::Free(l.pString);
    if (r.pString != l.pString) MemoryManager::Free(r.pString);
    sp += 28;
    VM_Store(sp, outcome);
    return 1;
  }
  return kVMNotDone;
}

static VM_INLINE int32_t CmpIV(VMRunContext*, const VMOp* op, uint8_t*& sp) {
  const RValue l = VM_Load<RValue>(sp + 4);
  if (l.kind != VALUE_REAL) return kVMNotDone;
  const double d = l.val - double(VM_Load<int32_t>(sp));
  sp += 16;
  VM_Store(sp, CompareReal(op->sub, d));
  return 1;
}

static VM_INLINE int32_t CmpII(VMRunContext*, const VMOp* op, uint8_t*& sp) {
  const int32_t r = VM_Load<int32_t>(sp), l = VM_Load<int32_t>(sp + 4);
  sp += 4;
  VM_Store(sp, CompareSign(op->sub, SignOf(l, r)));
  return 1;
}

static VM_INLINE int32_t VarKCmp(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  double x;
  if (!ReadReal(ctx, op, &x)) return kVMNotDone;
  sp -= 4;
  VM_Store(sp, CompareReal(op->sub, x - op->k));
  return VMSpan(eOp_VarKCmp);
}

static VM_INLINE int32_t ConvVB(VMRunContext*, const VMOp*, uint8_t*& sp) {
  const RValue v = VM_Load<RValue>(sp);
  if (v.kind != VALUE_REAL) return kVMNotDone;
  sp += 12;
  VM_Store<uint32_t>(sp, v.val > 0.5 ? 1u : 0u);
  return 1;
}

static VM_INLINE int32_t ConvIV(VMRunContext*, const VMOp* op, uint8_t*& sp) {
  const double d = VM_FirstType(op->word) == eVMT_INT ? double(VM_Load<int32_t>(sp))
                                                      : (VM_Load<uint32_t>(sp) != 0 ? 1.0 : 0.0);
  sp -= 12;
  StoreReal(sp, d);
  return 1;
}

static VM_INLINE int32_t ConvVI(VMRunContext*, const VMOp*, uint8_t*& sp) {
  const RValue v = VM_Load<RValue>(sp);
  int32_t index;
  if (v.kind != VALUE_REAL || !IndexOfReal(v.val, &index)) return kVMNotDone;
  sp += 12;
  VM_Store<int32_t>(sp, index);
  return 1;
}
