// The fast forms of the dispatch loop's reads and writes of variables,
// elements and texts, and of builtin variables of self whose getters and
// setters the loop calls in place. As in VM_ArithForms.h, each returns the
// operations it did, or kVMNotDone having changed nothing; those that call a
// builtin's getter or setter that can run code return kVMResync when it did
// (the loop then goes on as after a handler). Included by the loop's file
// only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_ArithForms.h"
#include "Files/Option/Option_Main.h"

// A builtin's getter or setter ran code, stopped the run or ended the game.
constexpr int32_t kVMResync = -1;

// --- Builtin variables called in place ------------------------------------------------

// Before a builtin variable's getter or setter that can run code: the
// position set as the handler would have it (at: the instruction), and the
// call depth the loop compares after it.
static VM_INLINE void BuiltinBegin(VMRunContext* ctx, const VMOp* at, int32_t& depth) {
  ctx->position = at->after;
  ctx->operandSize = at->after - at->offset - 4;
  depth = ctx->callDepth;
}
static VM_INLINE bool BuiltinRanCode(const VMRunContext* ctx) {
  return __builtin_expect(g_VMState.pCurrentContext != ctx || ctx->stopped || Code_GameEnded(), 0);
}

// A push of builtin variable id of owner through getter (neither null), as
// the handler calls it; a getter that refuses pushes nothing (kVMNotDone:
// the handler reports it). value is left holding what was pushed. A plain
// builtin (BuiltinVariable::plain) can run no code: the position is not set
// and nothing is checked after it.
static VM_INLINE int32_t PushBuiltin(VMRunContext* ctx, const VMOp* op, CInstance* owner, TGetVarRoutine getter,
                                     bool plain, RValue& value, uint8_t*& sp, int32_t& depth) {
  if (!plain) BuiltinBegin(ctx, op, depth);
  value = VM_RealValue(0.0);
  ArrayIndexError.flag = 0;
  if (!getter(owner, ARRAY_INDEX_NO_INDEX, &value)) {
    RValue_Free(&value);
    return kVMNotDone;
  }
  sp -= 16;
  VM_Store(sp, value);
  return !plain && BuiltinRanCode(ctx) ? kVMResync : 1;
}

// The store of value (taken off the stack) by the pop `pop` into its builtin
// variable of owner through the setter (which exists), as the handler calls
// it: a refusal is reported at the pop. For a plain builtin and a real value
// the position is set only for a refusal. False when the call ran code.
static VM_INLINE bool StoreBuiltin(VMRunContext* ctx, const VMOp* pop, CInstance* owner, RValue& value, bool plain,
                                   int32_t& depth) {
  const TSetVarRoutine setter = Builtin_Variable_Table.entries[pop->id].setter;
  if (plain) {
    ArrayIndexError.flag = 0;
    if (setter(owner, ARRAY_INDEX_NO_INDEX, &value) && !ArrayIndexError.flag) return true;
    BuiltinBegin(ctx, pop, depth);
    VM_PopFailed(ctx, pop->inst, pop->id, ARRAY_INDEX_NO_INDEX);
    return !BuiltinRanCode(ctx);
  }
  BuiltinBegin(ctx, pop, depth);
  ArrayIndexError.flag = 0;
  if (!setter(owner, ARRAY_INDEX_NO_INDEX, &value) || ArrayIndexError.flag)
    VM_PopFailed(ctx, pop->inst, pop->id, ARRAY_INDEX_NO_INDEX);
  VM_DropValue(&value);
  return !BuiltinRanCode(ctx);
}

// --- Variables ------------------------------------------------------------------------

// push.v of one of the script's own arguments: a copy of its slot.
static VM_INLINE int32_t ArgPush(VMRunContext*, const VMOp* op, uint8_t*& sp) {
  if (!PushCopy(sp - 16, VM_ArgumentSlot(op->id))) return kVMNotDone;
  sp -= 16;
  return 1;
}

static VM_INLINE int32_t PushVar(VMRunContext* ctx, const VMOp* op, uint8_t*& sp, int32_t& depth) {
  if (op->localSlot == kVMNoLocalSlot && op->inst == kVMInstArgument) {
    // An argument slot (tested in the order ReadSlotOf tests).
    if (!PushCopy(sp - 16, VM_ArgumentSlot(op->id))) return kVMNotDone;
    sp -= 16;
    return 1;
  }
  bool inMap;
  const RValue* const slot = ReadSlotOf(ctx, op, &inMap);
  if (slot != nullptr) {
    if (!PushCopy(sp - 16, slot)) return kVMNotDone;
  } else if (!inMap) {
    // A builtin variable of an instance: its getter, as the handler calls it.
    CInstance* const owner = BuiltinOwner(ctx, op);
    const TGetVarRoutine getter = owner != nullptr ? Builtin_Variable_Table.entries[op->id].getter : nullptr;
    if (getter == nullptr) return kVMNotDone;
    RValue value;
    return PushBuiltin(ctx, op, owner, getter, false, value, sp, depth);
  } else {
    // Absent from its map: the real 0, unless that is an error.
    if (g_GameOptions.uninitialisedAreErrors) return kVMNotDone;
    StoreReal(sp - 16, 0.0);
  }
  sp -= 16;
  return 1;
}

static VM_INLINE int32_t PopVar(VMRunContext* ctx, const VMOp* op, uint8_t*& sp, int32_t& depth) {
  VariableEntry* entry;
  if (op->inst == eVMI_LOCAL && ctx->pLocals != nullptr) {
    entry = LocalEntryOrAdd(ctx, op->id, op->localSlot);
  } else {
    CVariableList* const map = OtherMapOf(ctx, op->inst, op->id);
    if (map == nullptr) {
      // A builtin variable of an instance: its setter, as the handler calls it.
      CInstance* const owner = BuiltinOwner(ctx, op);
      if (owner == nullptr) return kVMNotDone;
      const BuiltinVariable& builtin = Builtin_Variable_Table.entries[op->id];
      if (builtin.canSet == 0 || builtin.setter == nullptr) return kVMNotDone;
      RValue value;
      MakeValue(uint8_t(op->valueType), sp, &value);
      sp += VM_ItemSize(op->valueType);
      return StoreBuiltin(ctx, op, owner, value, false, depth) ? 1 : kVMResync;
    }
    entry = map->FindOrAdd(op->id);
  }
  RValue value;
  MakeValue(uint8_t(op->valueType), sp, &value);
  sp += VM_ItemSize(op->valueType);
  ArrayIndexError.flag = 0;
  StoreMoved(&entry->value, &value);
  return 1;
}

// --- Builtin variables of self -----------------------------------------------------------

static VM_INLINE int32_t SelfBuiltinPush(VMRunContext* ctx, const VMOp* op, uint8_t*& sp, int32_t& depth) {
  CInstance* const owner = ctx->pSelf;
  const BuiltinVariable& builtin = Builtin_Variable_Table.entries[op->id];
  if (owner != nullptr && builtin.field != 0) {
    sp -= 16;
    StoreReal(sp, CoordinateOf(owner, builtin));
    return 1;
  }
  const TGetVarRoutine getter = builtin.getter;
  if (owner == nullptr || getter == nullptr) return kVMNotDone;
  RValue value;
  return PushBuiltin(ctx, op, owner, getter, builtin.plain, value, sp, depth);
}

static VM_INLINE int32_t SelfBuiltinPop(VMRunContext* ctx, const VMOp* op, uint8_t*& sp, int32_t& depth) {
  CInstance* const owner = ctx->pSelf;
  const BuiltinVariable& builtin = Builtin_Variable_Table.entries[op->id];
  if (owner == nullptr || builtin.canSet == 0 || builtin.setter == nullptr) return kVMNotDone;
  RValue value;
  MakeValue(uint8_t(op->valueType), sp, &value);
  sp += VM_ItemSize(op->valueType);
  if (builtin.field != 0 && value.kind == VALUE_REAL) {
    StoreCoordinate(owner, builtin, value.val);
    return 1;
  }
  return StoreBuiltin(ctx, op, owner, value, builtin.plain && value.kind == VALUE_REAL, depth) ? 1 : kVMResync;
}

// x = x op k and x = x op y for a builtin x of self (an eOp_VarUpdate, an
// eOp_VarVarArithPop; y any variable, or with kField a user variable of
// self, IsSelfField): a coordinate of the position and a real operand make
// the result at once, stored in place; else the push of x through its
// getter, then, when x and y are reals, the result stored at once through
// the setter; else the sequence goes on from the push of k or y (1).
template <VMArith kA>
static VM_INLINE int32_t SelfBuiltinKUpdate(VMRunContext* ctx, const VMOp* op, uint8_t*& sp, int32_t& depth) {
  CInstance* const owner = ctx->pSelf;
  const BuiltinVariable& builtin = Builtin_Variable_Table.entries[op->id];
  if (owner != nullptr && builtin.field != 0 && RealFits<kA>(op->k)) {
    // (The pop names x too.)
    StoreCoordinate(owner, builtin, RealOp<kA>(CoordinateOf(owner, builtin), op->k));
    return VMSpan(eOp_VarUpdate);
  }
  if (owner == nullptr || builtin.getter == nullptr) return kVMNotDone;
  RValue x;
  const int32_t pushed = PushBuiltin(ctx, op, owner, builtin.getter, builtin.plain, x, sp, depth);
  if (pushed != 1) return pushed;
  if (x.kind != VALUE_REAL || !RealFits<kA>(op->k) || builtin.canSet == 0 || builtin.setter == nullptr) return 1;
  sp += 16;
  RValue value = VM_RealValue(RealOp<kA>(x.val, op->k));
  const VMOp* const pop = op + VMLastOf(eOp_VarUpdate);
  if (!StoreBuiltin(ctx, pop, owner, value, Builtin_Variable_Table.entries[pop->id].plain, depth)) return kVMResync;
  return VMSpan(eOp_VarUpdate);
}

template <VMArith kA, bool kField>
static VM_INLINE int32_t SelfBuiltinYUpdate(VMRunContext* ctx, const VMOp* op, uint8_t*& sp, int32_t& depth) {
  CInstance* const owner = ctx->pSelf;
  const BuiltinVariable& builtin = Builtin_Variable_Table.entries[op->id];
  const VMOp* const pop = op + VMLastOf(eOp_VarVarArithPop);
  const BuiltinVariable& target = Builtin_Variable_Table.entries[pop->id];
  if (owner != nullptr && builtin.field != 0) {
    const RValue* const y = kField ? SelfFieldSlot(ctx, op) : SecondOf(ctx, op);
    if (target.field != 0 && y != nullptr && y->kind == VALUE_REAL && RealFits<kA>(y->val)) {
      StoreCoordinate(owner, target, RealOp<kA>(CoordinateOf(owner, builtin), y->val));
      return VMSpan(eOp_VarVarArithPop);
    }
  }
  const TGetVarRoutine getter = builtin.getter;
  if (owner == nullptr || getter == nullptr) return kVMNotDone;
  RValue x;
  const int32_t pushed = PushBuiltin(ctx, op, owner, getter, builtin.plain, x, sp, depth);
  if (pushed != 1) return pushed;
  if (x.kind != VALUE_REAL) return 1;
  const RValue* const y = kField ? SelfFieldSlot(ctx, op) : SecondOf(ctx, op);
  if (y == nullptr || y->kind != VALUE_REAL || !RealFits<kA>(y->val) || target.canSet == 0 ||
      target.setter == nullptr)
    return 1;
  sp += 16;
  RValue value = VM_RealValue(RealOp<kA>(x.val, y->val));
  if (!StoreBuiltin(ctx, pop, owner, value, target.plain, depth)) return kVMResync;
  return VMSpan(eOp_VarVarArithPop);
}
template <VMArith kA>
static VM_INLINE int32_t SelfBuiltinVarUpdate(VMRunContext* ctx, const VMOp* op, uint8_t*& sp, int32_t& depth) {
  return SelfBuiltinYUpdate<kA, false>(ctx, op, sp, depth);
}
template <VMArith kA>
static VM_INLINE int32_t SelfBuiltinFieldUpdate(VMRunContext* ctx, const VMOp* op, uint8_t*& sp, int32_t& depth) {
  return SelfBuiltinYUpdate<kA, true>(ctx, op, sp, depth);
}

// --- Elements ---------------------------------------------------------------------------

// push.v and pop.v of an element, the index on top, the instance beneath it
// when the reference says so.
static VM_INLINE int32_t PushElem(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  const int32_t index = VM_Load<int32_t>(sp);
  int32_t inst = op->inst;
  int32_t taken = 4;
  if (op->instanceOnStack) {
    inst = VM_Load<int32_t>(sp + 4);
    taken = 8;
  }
  RValue* owner = nullptr;
  const RValue* const item = ElementForRead(EntryOf(ctx, inst, op->id, op->localSlot), index, &owner);
  if (item == nullptr) return kVMNotDone;
  sp += taken - 16;
  PushCopy(sp, item);
  TakeOwnership(owner);
  return 1;
}

static VM_INLINE int32_t PopElem(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  const int32_t index = VM_Load<int32_t>(sp);
  int32_t inst = op->inst;
  int32_t taken = 4;
  if (op->instanceOnStack) {
    inst = VM_Load<int32_t>(sp + 4);
    taken = 8;
  }
  RValue value;
  MakeValue(uint8_t(op->valueType), sp + taken, &value);
  if ((value.kind & VALUE_KIND_MASK) == VALUE_ARRAY) return kVMNotDone;
  RValue* const item = ElementForWrite(EntryOf(ctx, inst, op->id, op->localSlot), index);
  if (item == nullptr) return kVMNotDone;
  sp += taken + VM_ItemSize(op->valueType);
  ArrayIndexError.flag = 0;
  StoreElement(item, &value);
  return 1;
}

// a[i] and a[i, j] read and written by the sequences of eOp_ElemRead ..
// eOp_Elem2Write.
static VM_INLINE int32_t ElemRead(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  int32_t index;
  if (!ColumnOfValue(SecondOf(ctx, op), &index)) return kVMNotDone;
  RValue* owner = nullptr;
  const RValue* const item = ElementForRead(EntryOf(ctx, op), index, &owner);
  if (item == nullptr) return kVMNotDone;
  sp -= 16;
  PushCopy(sp, item);
  TakeOwnership(owner);
  return VMElemSpan(op);
}

static VM_INLINE int32_t ElemWrite(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  int32_t index;
  if (!ColumnOfValue(SecondOf(ctx, op), &index)) return kVMNotDone;
  RValue value;
  MakeValue(uint8_t(op->valueType), sp, &value);
  if ((value.kind & VALUE_KIND_MASK) == VALUE_ARRAY) return kVMNotDone;
  RValue* const item = ElementForWrite(EntryOf(ctx, op), index);
  if (item == nullptr) return kVMNotDone;
  sp += VM_ItemSize(op->valueType);
  StoreElement(item, &value);
  return VMElemSpan(op);
}

static VM_INLINE int32_t Elem2Read(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  int32_t row, column;
  if (!RowColumnOf(ctx, op, &row, &column)) return kVMNotDone;
  RValue* owner = nullptr;
  const RValue* const item = ElementForRead(EntryOf(ctx, op), row, column, &owner);
  if (item == nullptr) return kVMNotDone;
  sp -= 16;
  PushCopy(sp, item);
  TakeOwnership(owner);
  return VMElem2Span(op);
}

static VM_INLINE int32_t Elem2Write(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  int32_t row, column;
  if (!RowColumnOf(ctx, op, &row, &column)) return kVMNotDone;
  RValue value;
  MakeValue(uint8_t(op->valueType), sp, &value);
  if ((value.kind & VALUE_KIND_MASK) == VALUE_ARRAY) return kVMNotDone;
  RValue* const item = ElementForWrite(EntryOf(ctx, op), row, column);
  if (item == nullptr) return kVMNotDone;
  sp += VM_ItemSize(op->valueType);
  StoreElement(item, &value);
  return VMElem2Span(op);
}

// --- Texts -------------------------------------------------------------------------------

// t = x + y + z of three texts; reals and the rest take the plain sequence.
static VM_INLINE int32_t Join3Pop(VMRunContext* ctx, const VMOp* op, uint8_t*&) {
  const RValue* const x = FirstOf(ctx, op);
  const RValue* const y = SecondOf(ctx, op);
  const RValue* const z = FirstOf(ctx, op + VMSpan(eOp_VarVarArith));
  if (x == nullptr || y == nullptr || z == nullptr || x->kind != VALUE_STRING || y->kind != VALUE_STRING ||
      z->kind != VALUE_STRING) {
    return kVMNotDone;
  }
  RValue* const target = PopTargetForText(ctx, op + VMLastOf(eOp_Join3Pop));
  const char* const parts[3] = {x->pString, y->pString, z->pString};
  if (target == nullptr || !JoinInto(target, parts, 3)) return kVMNotDone;
  return VMSpan(eOp_Join3Pop);
}

// x = x + s: the text is appended in x's own block where it has room.
static VM_INLINE int32_t VarTextAppend(VMRunContext* ctx, const VMOp* op, uint8_t*&) {
  RValue* const target = PopTargetForText(ctx, op + VMLastOf(eOp_VarTextAppend));
  if (target == nullptr || target->kind != VALUE_STRING) return kVMNotDone;
  size_t length;
  const char* const text = ConstantText(op, &length);
  if (!AppendText(&target->pString, text, length)) return kVMNotDone;
  return VMSpan(eOp_VarTextAppend);
}

// x = s: the text is copied into x's own block where it fits.
static VM_INLINE int32_t SetText(VMRunContext* ctx, const VMOp* op, uint8_t*&) {
  RValue* const target = PopTargetForText(ctx, op + VMLastOf(eOp_SetText));
  if (target == nullptr) return kVMNotDone;
  size_t length;
  const char* const text = ConstantText(op, &length);
  ArrayIndexError.flag = 0;
  AssignText(target, text, length);
  return VMSpan(eOp_SetText);
}

static VM_INLINE int32_t VarSCmp(VMRunContext* ctx, const VMOp* op, uint8_t*& sp) {
  const RValue* const x = FirstOf(ctx, op);
  if (x == nullptr || x->kind != VALUE_STRING) return kVMNotDone;
  size_t length;
  const char* const text = ConstantText(op, &length);
  sp -= 4;
  VM_Store(sp, CompareSign(op->sub, TextOrder(x->pString, text)));
  return VMSpan(eOp_VarSCmp);
}
