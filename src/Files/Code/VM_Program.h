// A checked unit in the form the dispatch loop runs: one decoded operation per
// instruction, in instruction order, with its operand fields taken out once
// and branch targets turned into distances in operations, followed by one
// operation for the end of the code. Where a few instructions form a common sequence
// (a variable read and a constant feeding an arithmetic operation, a
// comparison and its branch, x += k), the first one's operation does the
// whole sequence when its values allow and otherwise runs that instruction
// alone; the following instructions keep their own operations, so branches
// into the middle of a sequence still work.
//
// Every operation keeps the byte offsets of its instruction, so whatever an
// instruction reports (errors, the call stack) sees the positions of the
// bytecode itself. The bytecode stays the reference: instructions without an
// operation of their own run through the handlers of the bytecode.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Code/VMState.h"

// The arithmetic operations come in groups of four, by VMArith: the
// operation's kind is the group's first kind plus the operation.
enum VMOpKind : uint16_t {
  eOp_Generic,     // the instruction's handler
  eOp_End,         // the end of the code
  eOp_Push4,       // push .e, .i, .f, .b: the 4 bytes in ki
  eOp_Push8,       // push .d, .l: the 8 bytes in bits
  eOp_PushVar,     // push .v of a variable of an instance code, no index
  eOp_PushElem,    // push .v with an array index from the stack
  eOp_PopVar,      // pop .v / .i into a variable of an instance code, no index
  eOp_PopElem,     // pop .v with an array index from the stack
  eOp_B,
  eOp_Bt,
  eOp_Bf,
  eOp_CmpVV,       // slt .. sgt of two values (sub: the relation)
  eOp_CmpIV,
  eOp_CmpII,
  eOp_ConvVB,      // a value tested as a truth value
  eOp_ConvIV,      // an integer or truth value made a value
  eOp_ConvVI,      // a value made an integer
  eOp_PopzV,
  eOp_Popz4,
  eOp_Popz8,
  eOp_PopEnv,      // popenv, normal form
  eOp_CallScript,  // call of a script (id: the script's index)
  eOp_RetV,        // ret .v
  // Sequences.
  eOp_VarKCmp,     // push.v x; push k; compare      -> x rel k
  eOp_VarKCmpBr,   // push.v x; push k; compare; bt/bf
  eOp_VarSCmp,     // push.v x; push.s s; compare    -> x rel s
  eOp_ElemRead,    // push inst; push.v i; conv.v.i; push.v a[] -> a[i] (a of inst)
  eOp_ElemWrite,   // push inst; push.v i; conv.v.i; pop.v a[]  -> a[i] = top
                   // (each conv.v.i of an element operation may be followed
                   // by the array index check: branchIf 1)
  eOp_Join3Pop,    // push.v x; push.v y; add; push.v z; add; pop t -> t = x + y + z
  // By meaning, whatever the sequence around them.
  eOp_ModRem,      // mod or rem of two numbers, each a value, a double or an integer
  eOp_KModRem,     // push k; mod/rem       -> top mod k (sub: the opcode)
  eOp_VarKModRem,  // push.v x; push k; mod/rem -> x mod k
  eOp_ArithII,     // add, sub or mul of two integers (sub: VMArith)
  eOp_VarTextAppend,  // push.v x; push.s s; add.s.v; pop.v.v x -> x = x + s
  eOp_SetText,     // push.s s; pop .s x                    -> x = s
  // The same as eOp_ElemRead / eOp_ElemWrite with two indexes: push inst;
  // push.v i; conv.v.i; push k; mul.i.i; push.v j; conv.v.i; add.i.i; then
  // the access of a[] at the packed index i * k + j.
  eOp_Elem2Read,
  eOp_Elem2Write,
  // push.v x; push k; arith; push k2; mod/rem -> (x op k) mod k2 (the
  // eOp_KModRem of k2 follows the eOp_VarKArith).
  eOp_VarKArithModRem,
  // Two operations on three values and a pop: arith; arith; pop t ->
  // t = a op2 (b op1 c), c on top (an eOp_ArithVV and an eOp_ArithVVPop).
  eOp_ArithVV2Pop,
  // x = x + k for a local with a slot, then the loop's test x < k2 (an
  // eOp_VarUpdateLoop whose test reads x): k2 in id2 / inst2 (VMStepBound),
  // the test's branchIf in branchIf, its target in target, the operation
  // after its branch in ki (both distances from the jump back, 4 on).
  eOp_LocalAddLoopLt,
  // The array index check of the integer on top (break with the check's
  // immediate): an index within 0 .. 31999 goes on at once.
  eOp_IndexCheck,
  // b to a test of a variable against a constant and its branch (the top
  // of a loop): the test runs at once.
  eOp_BTest,
  // Arithmetic, four kinds each.
  eOp_ArithVV,     // add, sub, mul, div of two values
  eOp_ArithIV = eOp_ArithVV + 4,      // the same, an integer on top of a value
  eOp_VarKArith = eOp_ArithIV + 4,    // push.v x; push k; arith        -> x op k
  eOp_VarUpdate = eOp_VarKArith + 4,  // push.v x; push k; arith; pop x -> x = x op k
  eOp_VarVarArith = eOp_VarUpdate + 4,  // push.v x; push.v y; arith  -> x op y
  eOp_KArith = eOp_VarVarArith + 4,   // push k; arith                  -> top op k
  eOp_VarArith = eOp_KArith + 4,      // push.v y; arith                -> top op y
  // The same three followed by a pop into a variable: the result goes
  // straight to the variable (the pop's operation follows the sequence).
  eOp_ArithVVPop = eOp_VarArith + 4,
  eOp_VarVarArithPop = eOp_ArithVVPop + 4,
  eOp_VarArithPop = eOp_VarVarArithPop + 4,
  // An element of an array at a variable's index (eOp_ElemRead /
  // eOp_ElemWrite) with arithmetic: x = x op a[i], and a[i] = x op y.
  eOp_VarElemUpdate = eOp_VarArithPop + 4,
  eOp_VarVarArithElem = eOp_VarElemUpdate + 4,
  // x = x op a[i, j] (the element read by an eOp_Elem2Read after x's).
  eOp_VarElem2Update = eOp_VarVarArithElem + 4,
  // top op y stored at once into the element of the eOp_Elem2Write after
  // it: a[i, j] = top op y.
  eOp_VarArithElem2 = eOp_VarElem2Update + 4,
  // x = x op k (an eOp_VarUpdate) followed by a b to its loop's test (an
  // eOp_BTest): the test runs at once, on the new x when it tests x
  // (branchIf 1).
  eOp_VarUpdateLoop = eOp_VarArithElem2 + 4,
  eOp_Count = eOp_VarUpdateLoop + 4
};

// Each local variable (instance code -7) that a unit names gets a slot
// number when the unit is decoded; the loop keeps, per running call, the
// map entry of each slot once it has found it, so a local is reached without
// a search of its map. Entries of a map never move while they exist, and a
// call's locals are only emptied when the call ends. Units naming more locals
// than there are slot numbers search for the others.
constexpr uint8_t kVMNoLocalSlot = 0xFF;

// A push.v of argument0 .. argument15 through self, other or a globalvar
// code reads the argument slot; its operation holds this instance code and
// the slot as its variable.
constexpr int32_t kVMInstArgument = -100;

enum VMArith : uint8_t { eArith_Add, eArith_Sub, eArith_Mul, eArith_Div };

struct VMProgram;

struct VMOp {
  // The loop's handler of kind, set when the program first runs.
  mutable const void* handler;
  uint32_t word;     // the instruction word
  uint16_t kind;     // VMOpKind
  uint16_t base;     // the operation of this instruction alone
  uint8_t sub;       // VMArith, or the relation's opcode
  uint8_t branchIf;  // eOp_VarKCmpBr: branch when the outcome equals this;
                     // eOp_KModRem, eOp_VarKModRem: 1 when k is a whole 32-bit
                     // number of magnitude 2 or more (see VMDivisorOf);
                     // eOp_VarUpdateLoop: 1 when the loop's test reads x;
                     // eOp_LocalAddLoopLt: the test's;
                     // eOp_ElemRead .. eOp_Elem2Write: 1 when each index
                     // is followed by its check (the operation is longer)
  uint8_t valueType;        // pop: the type of the stored value
  uint8_t instanceOnStack;  // eOp_PushElem, eOp_PopElem: the instance is taken from the stack
  int8_t argumentSlot;      // push.v of argument0 .. argument15: the slot, else -1
  // The local slot (VMProgram::localSlots) of the variable id / inst, and of
  // id2 / inst2, when that is a local of the running call; else kVMNoLocalSlot.
  uint8_t localSlot;
  uint8_t localSlot2;
  int32_t offset;    // byte offset of the instruction word
  int32_t after;     // byte offset of the next instruction
  union {
    int32_t target;             // branch target: operations from this one (see VM_Decode)
    uint32_t calleeGeneration;  // eOp_CallScript: see calleeProgram (0: none yet)
    uint32_t textGeneration;    // a string constant's operation: see text
  };
  int32_t id;        // variable (push.v / pop)
  int32_t inst;      // its instance code
  union {
    int32_t id2;     // second variable of a sequence
    uint32_t textLength;  // a string constant's operation: see text
  };
  int32_t inst2;
  int32_t ki;        // 4-byte constant; string index of eOp_VarSCmp, eOp_VarTextAppend, eOp_SetText
  union {
    double k;        // constant of a sequence
    uint64_t bits;   // 8-byte push
    // eOp_CallScript: the program of the script last called from here,
    // while g_VMProgramGeneration is still calleeGeneration.
    const VMProgram* calleeProgram;
    // eOp_VarSCmp, eOp_VarTextAppend, eOp_SetText: the text of string ki and
    // its length, found when the operation first runs and kept while
    // g_GameFile.stringTextsGeneration is still textGeneration.
    const char* text;
  };
};
static_assert(sizeof(VMOp) == 64, "a decoded operation is one cache line");

// The divisor k of an eOp_KModRem / eOp_VarKModRem whose branchIf is 1:
// |k| and ceil(2^64 / |k|), kept in target and in the pair id2 / inst2
// (which these operations do not use otherwise). With them a 32-bit dividend n
// divides by multiplications: n / |k| is the high word of the 128-bit
// product of n and the reciprocal, and n % |k| the high word of the product
// of |k| and that product's low word.
struct VMDivisor {
  uint32_t magnitude;
  uint64_t reciprocal;
};
inline void VMSetDivisor(VMOp* op, uint32_t magnitude) {
  const uint64_t reciprocal = UINT64_MAX / magnitude + 1;
  op->target = int32_t(magnitude);
  op->id2 = int32_t(uint32_t(reciprocal));
  op->inst2 = int32_t(uint32_t(reciprocal >> 32));
}
inline VMDivisor VMDivisorOf(const VMOp* op) {
  return VMDivisor{uint32_t(op->target), (uint64_t(uint32_t(op->inst2)) << 32) | uint32_t(op->id2)};
}

// The bound k2 of an eOp_LocalAddLoopLt, kept in the pair id2 / inst2.
inline void VMSetStepBound(VMOp* op, double bound) {
  uint64_t bits;
  std::memcpy(&bits, &bound, sizeof bits);
  op->id2 = int32_t(uint32_t(bits));
  op->inst2 = int32_t(uint32_t(bits >> 32));
}
inline double VMStepBound(const VMOp* op) {
  const uint64_t bits = (uint64_t(uint32_t(op->inst2)) << 32) | uint32_t(op->id2);
  double bound;
  std::memcpy(&bound, &bits, sizeof bound);
  return bound;
}

struct VMProgram {
  std::vector<VMOp> ops;       // one per instruction, then the end
  std::vector<int32_t> index;  // operation index by word (offset / 4) of each instruction start and the end
  mutable bool linked = false;  // the operations' handlers are set
  const VMBuffer* buffer = nullptr;  // the buffer it was decoded from
  // Nothing in the unit can change the argument slots for good: no builtin
  // or extension call, no store into a builtin variable, no debugger trap.
  // Script calls put the slots back when they return.
  bool keepsArguments = false;
  int32_t localSlots = 0;  // slot numbers given to the unit's locals
  // The unit of the script whose bytecode this is, filled when a script call
  // enters the program (a code object owns its bytecode, so there is one per
  // program); the running context and the call frames point at it.
  mutable VMUnit unit{};
  // A call of the unit can reach the locals of its call (a variable of the
  // local codes, an instance taken from the stack, a debugger trap); when
  // not, its calls run without a locals map.
  bool usesLocals = true;
  // Both of the above at once: calls of the unit keep their arguments in
  // place and run without locals (nor local slots).
  bool plainCalls = false;
  const VMOp* At(int32_t position) const { return ops.data() + index[size_t(position) >> 2]; }
};

// The programs of the buffers run last, by buffer address (VM_Decode.cpp
// fills them): the stamp, data and size the program was decoded from.
struct VMRecentProgram {
  const VMBuffer* buffer;
  uint64_t stamp;
  const uint8_t* data;
  int32_t size;
  const VMProgram* program;  // null for a malformed unit
};
constexpr size_t kVMRecentPrograms = 64;
extern VMRecentProgram g_VMRecentPrograms[kVMRecentPrograms];
inline VMRecentProgram& VM_RecentProgramSlot(const VMBuffer* bytecode) {
  return g_VMRecentPrograms[(reinterpret_cast<uintptr_t>(bytecode) >> 4) & (kVMRecentPrograms - 1)];
}
// VM_ProgramOf past the recent programs.
const VMProgram* VM_LookupProgram(const VMBuffer* bytecode, int32_t* badOffset, const char** reason);

// The checked and decoded form of a buffer's unit, made once and remembered
// while the buffer keeps its stamp, data and size; null when the unit is
// malformed (badOffset and reason say why).
inline const VMProgram* VM_ProgramOf(const VMBuffer* bytecode, int32_t* badOffset, const char** reason) {
  const VMRecentProgram& recent = VM_RecentProgramSlot(bytecode);
  if (recent.buffer == bytecode && recent.stamp == bytecode->m_stamp && recent.data == bytecode->m_pData &&
      recent.size == bytecode->m_size && recent.program != nullptr) {
    return recent.program;
  }
  return VM_LookupProgram(bytecode, badOffset, reason);
}

// Advances whenever a program is released or replaced, whenever a code
// object goes away, and whenever a buffer's bytes are written after it is
// made (VMBuffer_Changed). It is never 0, the generation of an operation that has
// found no program yet, so a call site whose generation matches holds one.
extern uint32_t g_VMProgramGeneration;
inline void VM_AdvanceProgramGeneration() {
  if (++g_VMProgramGeneration == 0) g_VMProgramGeneration = 1;
}

// Programs are kept alive while any unit runs: a program replaced or
// forgotten meanwhile is released when the last run ends.
extern int32_t g_VMRunsUnderway;
extern bool g_VMProgramsRetired;  // some wait for the end of the runs
void VM_ReleaseRetiredPrograms();
inline void VM_ProgramRunBegin() { ++g_VMRunsUnderway; }
inline void VM_ProgramRunEnd() {
  if (--g_VMRunsUnderway == 0 && g_VMProgramsRetired) VM_ReleaseRetiredPrograms();
}
