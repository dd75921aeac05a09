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

// The operations, in the order of their list (VM_Operations.h). The
// arithmetic operations come in groups of four, by VMArith: the operation's
// kind is the group's first kind plus the operation.
enum VMOpKind : uint16_t {
#define VM_OPERATION(Name, span, form, made) eOp_##Name,
#define VM_OPERATION4(Name, span, form, made) eOp_##Name, eOp_##Name##_SUB, eOp_##Name##_MUL, eOp_##Name##_DIV,
#include "Files/Code/VM_Operations.h"
#undef VM_OPERATION
#undef VM_OPERATION4
  eOp_Count
};

// The operations that the fast form of each kind's sequence covers (the
// list's span), by kind.
constexpr uint8_t kVMOpSpans[eOp_Count] = {
#define VM_OPERATION(Name, span, form, made) span,
#define VM_OPERATION4(Name, span, form, made) span, span, span, span,
#include "Files/Code/VM_Operations.h"
#undef VM_OPERATION
#undef VM_OPERATION4
};
constexpr int32_t VMSpan(VMOpKind kind) { return kVMOpSpans[kind]; }

// The last operation that kind's sequence covers (the pop that ends it),
// `more` operations further on for the index checks it includes.
constexpr int32_t VMLastOf(VMOpKind kind, int32_t more = 0) { return VMSpan(kind) - 1 + more; }

// The operations that an element access covers with `checks` array index
// checks (its branchIf), each an operation of its own: one per index.
constexpr int32_t VMElemSpanOf(int32_t checks) { return VMSpan(eOp_ElemRead) + checks; }
constexpr int32_t VMElem2SpanOf(int32_t checks) { return VMSpan(eOp_Elem2Read) + 2 * checks; }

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
    // while g_VMPrograms.generation is still calleeGeneration.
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
  // By word (offset / 4): 1 at a conversion to an integer whose integer is a
  // quantity (an index, an instance, a count), found by VM_VerifyCode.
  std::vector<uint8_t> quantityConvs;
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

// What the machine keeps of the programs it made (VM_Decode.cpp): their
// generation, the runs under way that keep them alive, and the programs of
// the buffers run last.
struct VMProgramCache {
  // Advances whenever a program is released or replaced, whenever a code
  // object goes away, and whenever a buffer's bytes are written after it is
  // made (VMBuffer_Changed). It is never 0, the generation of an operation
  // that has found no program yet, so a call site whose generation matches
  // holds one.
  uint32_t generation;
  // Programs are kept alive while any unit runs: a program replaced or
  // forgotten meanwhile is released when the last run ends.
  int32_t runsUnderway;
  bool retired;  // some wait for the end of the runs
  VMRecentProgram recent[kVMRecentPrograms];
};
extern VMProgramCache g_VMPrograms;
inline VMRecentProgram& VM_RecentProgramSlot(const VMBuffer* bytecode) {
  return g_VMPrograms.recent[(reinterpret_cast<uintptr_t>(bytecode) >> 4) & (kVMRecentPrograms - 1)];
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

inline void VM_AdvanceProgramGeneration() {
  if (++g_VMPrograms.generation == 0) g_VMPrograms.generation = 1;
}

// The end of the runs releases the programs retired meanwhile.
void VM_ReleaseRetiredPrograms();
inline void VM_ProgramRunBegin() { ++g_VMPrograms.runsUnderway; }
inline void VM_ProgramRunEnd() {
  if (--g_VMPrograms.runsUnderway == 0 && g_VMPrograms.retired) VM_ReleaseRetiredPrograms();
}
