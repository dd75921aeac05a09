// The helpers of the dispatch loop's fast paths: the stores of values to the
// stack, the variables and elements the decoded operations read and write in
// place, their real arithmetic, and the texts of joins and appends. Included by
// the loop's file only: the helpers are static, most of them always inline, so
// the loop keeps them inline.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Files/Base/GameFile.h"
#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Generate.h"
#include "Files/Code/Code_TextAppend.h"
#include "Files/Code/VM_Context.h"
#include "Files/Code/VM_DispatchInternal.h"
#include "Files/Code/VM_Program.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Files/Code/Variable_Main.h"
#include "Memory/MemoryManager.h"

// (Also the forms of VM_ArithForms.h and VM_VariableForms.h.)
#define VM_INLINE inline __attribute__((always_inline))

// A value written to the stack as two 8-byte stores: the next instruction
// reads it back in such parts.
static VM_INLINE void StoreValue(uint8_t* p, uint64_t payload, uint32_t flags, uint32_t kind) {
  VM_Store<uint64_t>(p, payload);
  VM_Store<uint64_t>(p + 8, (uint64_t(kind) << 32) | flags);
}
static VM_INLINE void StoreReal(uint8_t* p, double d) {
  VM_Store<double>(p, d);
  VM_Store<uint64_t>(p + 8, uint64_t(VALUE_REAL) << 32);
}
static VM_INLINE void StoreText(uint8_t* p, char* text) {
  StoreValue(p, uint64_t(reinterpret_cast<uintptr_t>(text)), 0, VALUE_STRING);
}

// The loop's own reads and writes of variables leave the failure flags
// (ArrayIndexError, VariableNotFound) as they found them: they cannot fail
// softly, and every access that tests a flag clears it before it accesses.

// The map that a read or write of variable id through a plain instance code
// goes to; null when it is no map access (a builtin variable, a missing
// instance or map), which the handlers of the bytecode then take.
static VM_INLINE CVariableList* OtherMapOf(const VMRunContext* ctx, int32_t inst, int32_t id) {
  switch (inst) {
    case eVMI_GLOBAL: return g_Globals.pList;
    case eVMI_SELF: return id >= kFirstMapId ? Variable_InstanceMap(ctx->pSelf) : nullptr;
    case eVMI_OTHER: return id >= kFirstMapId ? Variable_InstanceMap(ctx->pOther) : nullptr;
    case eVMI_GLOBALVAR:
      if (Variable_IsGlobal(id) == 1) return g_Globals.pList;
      return id >= kFirstMapId ? Variable_InstanceMap(ctx->pSelf) : nullptr;
    case eVMI_LOCALVAR:
      if (ctx->pLocals != nullptr && ctx->pLocals->Find(id) != nullptr) return ctx->pLocals;
      return id >= kFirstMapId ? Variable_InstanceMap(ctx->pSelf) : nullptr;
    default: return nullptr;
  }
}
// A user variable (id kFirstMapId or above) named through self or the
// globalvar code, not a local (IsSelfField): the operations on it are chosen
// when the program is linked and go to its map with no test of the instance
// code at run time. Its map is the globals' when it is declared globalvar
// (which code compiled later may do), else the running self's.
static inline bool IsSelfField(int32_t inst, int32_t id, uint8_t slot) {
  return (inst == eVMI_SELF || inst == eVMI_GLOBALVAR) && id >= kFirstMapId && slot == kVMNoLocalSlot;
}
static VM_INLINE CVariableList* SelfFieldMap(const VMRunContext* ctx, int32_t inst, int32_t id) {
  if (inst == eVMI_GLOBALVAR && Variable_IsGlobal(id) == 1) return g_Globals.pList;
  return Variable_InstanceMap(ctx->pSelf);
}
// The entry of such a variable; null when it is absent or there is no self.
static VM_INLINE VariableEntry* SelfFieldEntry(const VMRunContext* ctx, int32_t inst, int32_t id) {
  CVariableList* const map = SelfFieldMap(ctx, inst, id);
  return map != nullptr ? map->Find(id) : nullptr;
}

// The value of the second variable of op, such a variable; null when absent.
static VM_INLINE const RValue* SelfFieldSlot(const VMRunContext* ctx, const VMOp* op) {
  const VariableEntry* const entry = SelfFieldEntry(ctx, op->inst2, op->id2);
  return entry != nullptr ? &entry->value : nullptr;
}

// The entry of local id (slot: its slot number) in the running call's
// locals, found once per call; null while the locals do not hold it.
static VM_INLINE VariableEntry* LocalEntry(const VMRunContext* ctx, int32_t id, uint8_t slot) {
  CVariableList* const locals = ctx->pLocals;
  if (slot == kVMNoLocalSlot) return locals != nullptr ? locals->Find(id) : nullptr;
  VariableEntry** const cached = &ctx->pLocalEntries[slot];
  if (*cached == nullptr && locals != nullptr) *cached = locals->Find(id);
  return *cached;
}
// The same, the entry added (holding real 0) when absent.
static VM_INLINE VariableEntry* LocalEntryOrAdd(const VMRunContext* ctx, int32_t id, uint8_t slot) {
  if (slot == kVMNoLocalSlot) return ctx->pLocals->FindOrAdd(id);
  VariableEntry** const cached = &ctx->pLocalEntries[slot];
  if (*cached == nullptr) *cached = ctx->pLocals->FindOrAdd(id);
  return *cached;
}

// The entry of a variable through a plain instance code in its map; null
// when it is absent or in no map (a builtin variable, a missing instance).
static VM_INLINE VariableEntry* EntryOf(const VMRunContext* ctx, int32_t inst, int32_t id, uint8_t slot) {
  // A local with a slot (only locals have one) whose entry was found before.
  if (slot != kVMNoLocalSlot && ctx->pLocalEntries[slot] != nullptr) return ctx->pLocalEntries[slot];
  if (inst == eVMI_LOCAL) return LocalEntry(ctx, id, slot);
  CVariableList* const map = OtherMapOf(ctx, inst, id);
  return map != nullptr ? map->Find(id) : nullptr;
}

// The value a variable holds in its map or argument slot; null when it is
// in neither (absent, or a builtin variable).
static VM_INLINE const RValue* SlotOf(const VMRunContext* ctx, int32_t inst, int32_t id, uint8_t slot) {
  if (slot != kVMNoLocalSlot && ctx->pLocalEntries[slot] != nullptr) return &ctx->pLocalEntries[slot]->value;
  if (inst == kVMInstArgument) return VM_ArgumentSlot(id);
  const VariableEntry* const entry = EntryOf(ctx, inst, id, slot);
  return entry != nullptr ? &entry->value : nullptr;
}

// The same for the variables an operation names. A local's entry is
// searched for once per call, out of line: the way to a local found
// before stays short, and the operation's other fields are only read when
// they are needed.
static __attribute__((noinline)) VariableEntry* SearchEntryOf(const VMRunContext* ctx, const VMOp* op) {
  return EntryOf(ctx, op->inst, op->id, op->localSlot);
}
static __attribute__((noinline)) const RValue* SearchSlotOf(const VMRunContext* ctx, const VMOp* op, bool second) {
  return second ? SlotOf(ctx, op->inst2, op->id2, op->localSlot2) : SlotOf(ctx, op->inst, op->id, op->localSlot);
}
// The entry of an operation's (first) variable.
static VM_INLINE VariableEntry* EntryOf(const VMRunContext* ctx, const VMOp* op) {
  if (const uint8_t slot = op->localSlot; slot != kVMNoLocalSlot) {
    if (VariableEntry* const entry = ctx->pLocalEntries[slot]) return entry;
    return SearchEntryOf(ctx, op);
  }
  return EntryOf(ctx, op->inst, op->id, kVMNoLocalSlot);
}
// The first and the second variable of an operation.
static VM_INLINE const RValue* FirstOf(const VMRunContext* ctx, const VMOp* op) {
  if (const uint8_t slot = op->localSlot; slot != kVMNoLocalSlot) {
    if (const VariableEntry* const entry = ctx->pLocalEntries[slot]) return &entry->value;
    return SearchSlotOf(ctx, op, false);
  }
  return SlotOf(ctx, op->inst, op->id, kVMNoLocalSlot);
}
static VM_INLINE const RValue* SecondOf(const VMRunContext* ctx, const VMOp* op) {
  if (const uint8_t slot = op->localSlot2; slot != kVMNoLocalSlot) {
    if (const VariableEntry* const entry = ctx->pLocalEntries[slot]) return &entry->value;
    return SearchSlotOf(ctx, op, true);
  }
  return SlotOf(ctx, op->inst2, op->id2, kVMNoLocalSlot);
}

// The slot a push.v reads: its map's entry (null when absent from the map,
// *inMap true), its argument slot, or null (*inMap false) for a builtin.
static VM_INLINE const RValue* ReadSlotOf(const VMRunContext* ctx, const VMOp* op, bool* inMap) {
  if (op->localSlot != kVMNoLocalSlot && ctx->pLocalEntries[op->localSlot] != nullptr) {
    *inMap = true;
    return &ctx->pLocalEntries[op->localSlot]->value;
  }
  *inMap = false;
  if (op->inst == kVMInstArgument) return VM_ArgumentSlot(op->id);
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
  if (op->argumentSlot >= 0 && op->inst == eVMI_LOCALVAR) return VM_ArgumentSlot(op->argumentSlot);
  return nullptr;
}

// The instance whose builtin variable a push.v or pop.v that is in no map
// names (ReadSlotOf gave no slot, or OtherMapOf no map): self's or other's
// for a builtin id, as the handlers take it; null for anything else, and
// for a missing instance, which the handlers report or skip.
static VM_INLINE CInstance* BuiltinOwner(const VMRunContext* ctx, const VMOp* op) {
  const int32_t id = op->id;
  if (id < 0 || id >= kFirstMapId || id >= Builtin_Variable_Table.count) return nullptr;
  switch (op->inst) {
    // (No builtin id is ever declared globalvar.)
    case eVMI_SELF: case eVMI_GLOBALVAR: case eVMI_LOCALVAR: return ctx->pSelf;
    case eVMI_OTHER: return ctx->pOther;
    default: return nullptr;
  }
}

// A builtin variable read or written through self (self or the globalvar
// code, no index): the loop's operations on it are chosen when the program
// is linked, and call the getter and setter of id with no test of the
// instance code at run time. Its owner is the running self.
static inline bool IsSelfBuiltin(int32_t inst, int32_t id) {
  return (inst == eVMI_SELF || inst == eVMI_GLOBALVAR) && id >= 0 && id < kFirstMapId &&
         id < Builtin_Variable_Table.count;
}

// Reads builtin variable id of owner (not null) through its getter when it
// gives a real; false otherwise (no getter, refused, another kind).
static VM_INLINE bool BuiltinReal(CInstance* owner, int32_t id, double* out) {
  const TGetVarRoutine getter = Builtin_Variable_Table.entries[id].getter;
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

// A coordinate of the position (BuiltinVariable::field not 0) of inst (not
// null) read and written in place, as its getter and setter do: the setter
// narrows the real to a float and stores it through SetPosition, which
// changes nothing when the new position equals the old one (both
// coordinates compared) and otherwise marks the bounding box dirty.
static VM_INLINE double CoordinateOf(const CInstance* inst, const BuiltinVariable& builtin) {
  float f;
  std::memcpy(&f, reinterpret_cast<const char*>(inst) + builtin.field, sizeof f);
  return double(f);
}
static VM_INLINE void StoreCoordinate(CInstance* inst, const BuiltinVariable& builtin, double d) {
  char* const base = reinterpret_cast<char*>(inst);
  const float f = float(d);
  float old, other;
  std::memcpy(&old, base + builtin.field, sizeof old);
  std::memcpy(&other, base + builtin.otherField, sizeof other);
  if (f == old && other == other) return;  // (a NaN other coordinate never equals itself)
  std::memcpy(base + builtin.field, &f, sizeof f);
  const bool dirty = true;
  std::memcpy(base + builtin.dirtyField, &dirty, sizeof dirty);
}

// Reads the variable of a push.v that holds a real, from its map, its
// argument slot or its builtin's getter; false (nothing read from a map)
// when it holds something else.
static VM_INLINE bool ReadReal(const VMRunContext* ctx, const VMOp* op, double* out) {
  // An argument slot, taken on its own way (tested in the order ReadSlotOf
  // tests, which the compiler then shares).
  if (op->localSlot == kVMNoLocalSlot && op->inst == kVMInstArgument) {
    const RValue* const slot = VM_ArgumentSlot(op->id);
    if (slot->kind != VALUE_REAL) return false;
    *out = slot->val;
    return true;
  }
  bool inMap;
  if (const RValue* const slot = ReadSlotOf(ctx, op, &inMap)) {
    if (slot->kind != VALUE_REAL) return false;
    *out = slot->val;
    return true;
  }
  if (inMap) return false;
  CInstance* const owner = BuiltinOwner(ctx, op);
  return owner != nullptr && BuiltinReal(owner, op->id, out);
}

// The sources of a variable that linking tells apart (LinkProgram, the
// variant rows of VM_Operations.h): any variable, one of the script's own
// arguments, a builtin variable of self (IsSelfBuiltin), a user variable of
// self (IsSelfField).
enum class VMSource : uint8_t { Var, Arg, SelfBuiltin, SelfField };

// Reads the real of op's variable the way its source allows; false when it
// holds something else. Any source but these two reads as any variable.
template <VMSource kS>
static VM_INLINE bool ReadSource(const VMRunContext* ctx, const VMOp* op, double* out) {
  if constexpr (kS == VMSource::Arg) {
    const RValue* const slot = VM_ArgumentSlot(op->id);
    if (slot->kind != VALUE_REAL) return false;
    *out = slot->val;
    return true;
  } else if constexpr (kS == VMSource::SelfBuiltin) {
    return ctx->pSelf != nullptr && BuiltinReal(ctx->pSelf, op->id, out);
  } else {
    return ReadReal(ctx, op, out);
  }
}

// The entry of op's variable found the way its source allows: a user
// variable of self in its map (SelfFieldEntry), any other as EntryOf finds it.
template <VMSource kS>
static VM_INLINE VariableEntry* EntryOfSource(const VMRunContext* ctx, const VMOp* op) {
  if constexpr (kS == VMSource::SelfField) {
    return SelfFieldEntry(ctx, op->inst, op->id);
  } else {
    return EntryOf(ctx, op);
  }
}

// Reads a coordinate of the position of self in place (CoordinateOf); false
// for any other builtin, or without a self.
static VM_INLINE bool ReadSelfCoordinate(const VMRunContext* ctx, const VMOp* op, double* out) {
  const CInstance* const owner = ctx->pSelf;
  const BuiltinVariable& builtin = Builtin_Variable_Table.entries[op->id];
  if (owner == nullptr || builtin.field == 0) return false;
  *out = CoordinateOf(owner, builtin);
  return true;
}

// The copy a push makes of a variable's value (a string gets its own text),
// written at p; false (nothing written) for an array, whose reads go through
// RValue_GetArrayElement.
static VM_INLINE bool PushCopy(uint8_t* p, const RValue* src) {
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
static VM_INLINE void StoreMoved(RValue* slot, RValue* value) {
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
static VM_INLINE bool IndexOfReal(double d, int32_t* index) {
  if (!Real_WithinInt32(d)) return false;
  *index = Real_WithinToInt32(d, 0);
  return true;
}

// The number an operand of type .v, .d or .i holds at p; false for a value
// that is no real.
static VM_INLINE bool OperandReal(const uint8_t* p, uint8_t type, double* out) {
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
static VM_INLINE bool ModRemReal(bool rem, double l, double r, double* out) {
  if (rem) {
    const int64_t b = Real_ToInt64(r);
    if (b == 0) return false;
    *out = double(Quot64(Real_ToInt64(l), b));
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

// A real truncated toward zero when it lies in the 32-bit range; INT32_MIN
// for NaN and for reals beyond the range.
static VM_INLINE int32_t TruncOrMin32(double d) {
#if defined(__SSE2__)
  return _mm_cvttsd_si32(_mm_set_sd(d));
#else
  return Real_WithinToInt32(d, INT32_MIN);
#endif
}

// ModRemReal with the divisor k of op, a whole 32-bit number of magnitude 2
// or more (VMDivisorOf): a dividend in the 32-bit range divides as a 32-bit
// integer, by multiplications.
static VM_INLINE bool ModRemByWhole(bool rem, double l, const VMOp* op, double* out) {
  const int32_t a = TruncOrMin32(l);
  const uint32_t n = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
  const VMDivisor d = VMDivisorOf(op);
  if (rem) {
    // (INT32_MIN, also the truncation of reals just below it, goes the
    // general way.)
    if (a != INT32_MIN) {
      const uint64_t q = uint64_t((unsigned __int128)d.reciprocal * n >> 64);
      *out = (a < 0) != (op->k < 0) ? double(-int64_t(q)) : double(q);
      return true;
    }
  } else if (double(a) == l) {
    // A whole dividend in the range; the remainder takes its sign, a zero
    // one too.
    const uint64_t low = d.reciprocal * n;
    const uint64_t m = uint64_t((unsigned __int128)low * d.magnitude >> 64);
    *out = std::copysign(double(m), l);
    return true;
  }
  return ModRemReal(rem, l, op->k, out);
}

// add, sub, mul or div (VMArith) of two reals; false for a divisor that the
// handler reports as zero.
static VM_INLINE bool RealArith(uint8_t sub, double l, double r, double* out) {
  // (Tested in this order: additions are the most common.)
  if (sub == eArith_Add) {
    *out = l + r;
    return true;
  }
  if (sub == eArith_Mul) {
    *out = l * r;
    return true;
  }
  if (sub == eArith_Sub) {
    *out = l - r;
    return true;
  }
  if (std::fabs(r) < kVMDivideEpsilon) return false;
  *out = l / r;
  return true;
}

// The row and column of an eOp_Elem2Read / eOp_Elem2Write (the decoder
// joins only a row size of 32000): the two index variables (op and op + 5
// name them) converted as conv.v.i does. False when either variable is
// absent, holds no real, or gives an index outside 0 .. 31999, whose packed
// form the instructions work out.
static VM_INLINE bool RowOrColumnOf(double d, int32_t* out) {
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
// The real a variable of an operation holds (its second one when second);
// false when it is absent or holds something else. A local found before
// is read with no further test.
static VM_INLINE bool RealOf(const VMRunContext* ctx, const VMOp* op, bool second, double* out) {
  const uint8_t slot = second ? op->localSlot2 : op->localSlot;
  const RValue* value;
  if (slot != kVMNoLocalSlot && ctx->pLocalEntries[slot] != nullptr) {
    value = &ctx->pLocalEntries[slot]->value;
  } else {
    value = SearchSlotOf(ctx, op, second);
    if (value == nullptr) return false;
  }
  if (value->kind != VALUE_REAL) return false;
  *out = value->val;
  return true;
}
// (The second index variable's operation lies 5 on, 6 when the first index
// is followed by its check.)
static VM_INLINE bool RowColumnOf(const VMRunContext* ctx, const VMOp* op, int32_t* row, int32_t* column) {
  double i, j;
  return RealOf(ctx, op, true, &i) && RealOf(ctx, op + 5 + op->branchIf, false, &j) && RowOrColumnOf(i, row) &&
         RowOrColumnOf(j, column);
}
// The one index of an eOp_ElemRead / eOp_ElemWrite: a value holding a real
// that conv.v.i makes an index within 0 .. 31999; false otherwise (the
// instructions then work it out, the index check included).
static VM_INLINE bool ColumnOfValue(const RValue* value, int32_t* index) {
  return value != nullptr && value->kind == VALUE_REAL && RowOrColumnOf(value->val, index);
}

// The row and column of a packed index; a single row in the common case.
static VM_INLINE void SplitPacked(int32_t index, int32_t* row, int32_t* column) {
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
// array, an array element; with kRealOnly, anything but a real). *owner is
// the variable's slot.
template <bool kRealOnly = false>
static VM_INLINE const RValue* ElementForRead(VariableEntry* entry, int32_t row, int32_t column, RValue** owner) {
  if (entry == nullptr || entry->value.kind != VALUE_ARRAY || entry->value.pArray == nullptr) return nullptr;
  const RValueArray* const array = entry->value.pArray;
  if (uint32_t(row) >= uint32_t(array->rowCount)) return nullptr;
  const RValueArrayRow* const items = &array->pRows[row];
  if (uint32_t(column) >= uint32_t(items->length)) return nullptr;
  const RValue* const item = &items->pItems[column];
  if (kRealOnly ? item->kind != VALUE_REAL : (item->kind & VALUE_KIND_MASK) == VALUE_ARRAY) return nullptr;
  *owner = &entry->value;
  return item;
}
template <bool kRealOnly = false>
static VM_INLINE const RValue* ElementForRead(VariableEntry* entry, int32_t index, RValue** owner) {
  int32_t row, column;
  SplitPacked(index, &row, &column);
  return ElementForRead<kRealOnly>(entry, row, column, owner);
}
// A read makes the slot the owner of an array that has none.
static VM_INLINE void TakeOwnership(RValue* slot) {
  if (slot->pArray->pOwner == nullptr) slot->pArray->pOwner = slot;
}

// The element at row, column that a write changes in place (the slot owns
// the array or is its only holder; the array grows to hold the element when
// it must); null when the write needs the general path.
static VM_INLINE RValue* ElementForWrite(VariableEntry* entry, int32_t row, int32_t column) {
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
static VM_INLINE RValue* ElementForWrite(VariableEntry* entry, int32_t index) {
  int32_t row, column;
  SplitPacked(index, &row, &column);
  return ElementForWrite(entry, row, column);
}

// The slot that the plain pop `pop` stores into, when it exists and a real
// may be written over it in place (it holds no array); null otherwise.
static VM_INLINE RValue* PopTargetForReal(const VMRunContext* ctx, const VMOp* pop) {
  VariableEntry* const entry = EntryOf(ctx, pop);
  if (entry == nullptr || (entry->value.kind & VALUE_KIND_MASK) == VALUE_ARRAY) return nullptr;
  return &entry->value;
}
// Writes a real over a slot as a pop of it would (the slot's flags stay).
static VM_INLINE void StoreRealInto(RValue* slot, double d) {
  char* const oldText = (slot->kind & VALUE_KIND_MASK) == VALUE_STRING ? slot->pString : nullptr;
  slot->val = d;
  slot->kind = VALUE_REAL;
  if (oldText != nullptr) MemoryManager::Free(oldText);
}

// Stores a real into an element, releasing a text or an array it held.
static VM_INLINE void StoreRealElement(RValue* item, double d) {
  if (__builtin_expect(item->kind != VALUE_REAL, 0) && RValue_OwnsStorage(item)) RValue_Free(item);
  item->val = d;
  item->kind = VALUE_REAL;
}

// Stores a popped value (not an array) into an element, releasing the old one.
static VM_INLINE void StoreElement(RValue* item, RValue* value) {
  VM_DropValue(item);
  StoreMoved(item, value);
}

// The text and length of the string constant of op (its ki), looked up when
// the operation first runs and kept in it while the string tables stay.
static __attribute__((noinline)) void FindConstantText(const VMOp* op) {
  VMOp& memo = const_cast<VMOp&>(*op);  // the program's own operation
  const char* text = Code_String_Text(uint32_t(op->ki));
  if (text == nullptr) text = "";
  memo.text = text;
  memo.textLength = uint32_t(std::strlen(text));
  memo.textGeneration = g_GameFile.stringTextsGeneration;
}
static VM_INLINE const char* ConstantText(const VMOp* op, size_t* length) {
  if (__builtin_expect(op->textGeneration != g_GameFile.stringTextsGeneration, 0)) FindConstantText(op);
  *length = op->textLength;
  return op->text;
}

// The slot that the plain pop `pop` stores into, when it exists and holds no
// array; null otherwise.
static VM_INLINE RValue* PopTargetForText(const VMRunContext* ctx, const VMOp* pop) {
  VariableEntry* const entry = EntryOf(ctx, pop);
  if (entry == nullptr) return nullptr;
  const uint32_t kind = entry->value.kind & VALUE_KIND_MASK;
  return kind == VALUE_ARRAY ? nullptr : &entry->value;
}

// The order of two texts as the comparisons take it: strcmp's sign; when
// either text is null, 0 if the other is null or empty, else 1.
static inline int TextOrder(const char* l, const char* r) {
  if (l == nullptr || r == nullptr) {
    const char* const other = l == nullptr ? r : l;
    return (other == nullptr || other[0] == '\0') ? 0 : 1;
  }
  const int c = std::strcmp(l, r);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

