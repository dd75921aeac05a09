// The virtual machine's dispatch loop: the run of a unit's decoded program,
// each operation's label running its fast form (VM_ArithForms.h,
// VM_VariableForms.h) and the bytecode's handler (kVMHandlers, VM_Run.cpp)
// for every case a fast form does not cover; script calls and returns, the
// growth of the stack and the branch budget; and the release of with frames
// left open. The entry of a run is in VM_Run.cpp, the handlers in
// VM_Arith.cpp, VM_PushPop.cpp, VM_Calls.cpp and VM_With.cpp (with the walk of
// with frames that the debugger reads), the errors in VM_Errors.cpp, the
// growth of the value stack in VM_Stack.cpp, the loop's own small stacks in
// VM_LoopStack.h.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Files/Code/VM_Breakpoint.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_ArithForms.h"
#include "Files/Code/VM_Context.h"
#include "Files/Code/VM_DispatchInternal.h"
#include "Files/Code/VM_FastPaths.h"
#include "Files/Code/VM_Frames.h"
#include "Files/Code/VM_LoopStack.h"
#include "Files/Code/VM_Program.h"
#include "Files/Code/VM_VariableForms.h"
#include "Files/Code/Script_Main.h"
#include "Files/Code/Variable_Main.h"
#include "Memory/MemoryManager.h"

int64_t g_VMBranchBudget = INT64_MAX;

// --- With frames left open -----------------------------------------------------------

// Here, with the loop: the loop's script returns run it inline.
const uint8_t* VM_ReleaseWithFrames(VMRunContext* ctx, const uint8_t* stopAt) {
  const uint8_t* const top = VM_StackTop(ctx);
  const uint8_t* floor = ctx->pFloor;
  const uint8_t* tail = nullptr;
  while (floor != top && floor != stopAt) {
    if (!VM_IsCallRecord(floor) && VM_Load<int64_t>(floor) == kVMWithList) {
      MemoryManager::Free(VM_Load<void*>(floor + 2 * kVMWithSlot));
    }
    floor = VM_FloorAbove(ctx, floor, &tail);
  }
  return tail;
}

namespace {

// What a script that runs to the end of its code returns.
constexpr RValue kReturnedZero = [] {
  RValue v{};
  v.val = 0.0;
  v.kind = VALUE_REAL;
  return v;
}();

// The stack pointer below which a dispatch takes the slow path: where the
// stack must grow, or, while a debugger steps, everywhere.
inline uint8_t* StackLimit(const VMRunContext* ctx) {
  return VM_Stepping() ? reinterpret_cast<uint8_t*>(UINTPTR_MAX) : ctx->pStackBase + kVMStackReserve;
}

// Script calls from the loop take the handler's way from this depth on: at
// the depth limit, or at once while calls are traced (set at start-up) or
// profiled.
inline int32_t FastCallDepth() {
  return g_VMState.callTrace || g_CodeEngines.ProfilerActive() ? -1 : kVMMaxCallDepth;
}

// The entries of the locals of each script call under way, by slot: a block
// per call whose program gives its locals slots, the innermost on top. The
// running program's block, if it has one, ends at the top.
struct LocalBlocks {
  LoopStack<VariableEntry*, 64> entries;

  // The block of a program that starts to run.
  VM_INLINE void Open(VMRunContext* ctx, const VMProgram* program) {
    if (const int32_t slots = program->localSlots; slots > 0) {
      const uint32_t base = entries.Open(uint32_t(slots));
      std::memset(entries.data + base, 0, sizeof(VariableEntry*) * size_t(slots));
      ctx->pLocalEntries = entries.data + base;
    }
  }
  // Back from callee's block in its caller's (whose block ends where the
  // callee's began).
  VM_INLINE void Leave(VMRunContext* ctx, const VMProgram* callee, const VMProgram* caller) {
    if ((callee->localSlots | caller->localSlots) != 0) {
      entries.top -= uint32_t(callee->localSlots);
      ctx->pLocalEntries = entries.data + (entries.top - uint32_t(caller->localSlots));
    }
  }
};

// What a variant row's `when` (VM_Operations.h) asks of an operation beside
// its kind and source: its relation and its branchIf (-1: any), and for
// x = x op y (pop) that the pop stores into a builtin of self (1), with y a
// user variable of self (2).
struct VMWhen {
  int16_t rel;
  int16_t branchIf;
  uint8_t pop;
};
#define VM_WHEN_ANY {-1, -1, 0}
#define VM_WHEN_SLT {eVM_SLT, -1, 0}
#define VM_WHEN_SLE {eVM_SLE, -1, 0}
#define VM_WHEN_SEQ {eVM_SEQ, -1, 0}
#define VM_WHEN_SNE {eVM_SNE, -1, 0}
#define VM_WHEN_SGE {eVM_SGE, -1, 0}
#define VM_WHEN_SGT {eVM_SGT, -1, 0}
#define VM_WHEN_LT_F {eVM_SLT, 0, 0}
#define VM_WHEN_LT_T {eVM_SLT, 1, 0}
#define VM_WHEN_POP_BUILTIN {-1, -1, 1}
#define VM_WHEN_POP_BUILTIN_Y_FIELD {-1, -1, 2}

// The variant rows of the list of operations, in its order: the kind each
// is a variant of, its source and when. Their labels follow the kinds' in
// the loop's table.
struct VariantRow {
  uint16_t of;
  VMSource source;
  VMWhen when;
};
constexpr VariantRow kVariants[] = {
#define VM_OPERATION(Name, span, form, made)
#define VM_OPERATION4(Name, span, form, made)
#define VM_VARIANT(Name, Of, source, when, form) {eOp_##Of, VMSource::source, VM_WHEN_##when},
#define VM_VARIANT4(Name, Of, source, when, form)                                                 \
  {eOp_##Of, VMSource::source, VM_WHEN_##when}, {eOp_##Of + 1, VMSource::source, VM_WHEN_##when}, \
      {eOp_##Of + 2, VMSource::source, VM_WHEN_##when}, {eOp_##Of + 3, VMSource::source, VM_WHEN_##when},
#include "Files/Code/VM_Operations.h"
#undef VM_OPERATION
#undef VM_OPERATION4
#undef VM_VARIANT
#undef VM_VARIANT4
};
constexpr size_t kVariantCount = sizeof kVariants / sizeof kVariants[0];

// The source of the variable an operation names, as linking tells them
// apart (a builtin of self only when it is not a local's slot).
VMSource SourceOf(const VMOp& op) {
  if (op.inst == kVMInstArgument) return VMSource::Arg;
  if (op.localSlot == kVMNoLocalSlot && IsSelfBuiltin(op.inst, op.id)) return VMSource::SelfBuiltin;
  if (IsSelfField(op.inst, op.id, op.localSlot)) return VMSource::SelfField;
  return VMSource::Var;
}

// Whether a variant row fits an operation whose variable is of source.
bool Fits(const VariantRow& row, const VMOp& op, VMSource source) {
  if (row.of != op.kind || row.source != source) return false;
  if ((row.when.rel >= 0 && op.sub != row.when.rel) || (row.when.branchIf >= 0 && op.branchIf != row.when.branchIf))
    return false;
  if (row.when.pop == 0) return true;
  const VMOp& pop = (&op)[VMLastOf(VMOpKind(op.kind))];
  if (pop.localSlot != kVMNoLocalSlot || !IsSelfBuiltin(pop.inst, pop.id)) return false;
  return row.when.pop == 1 || IsSelfField(op.inst2, op.id2, op.localSlot2);
}

// Gives a program's operations the addresses of their handlers, once: the
// label of the first variant row that fits the operation (labels past
// eOp_Count, in the rows' order), else the label of its kind.
void LinkProgram(const VMProgram* p, void* const* labels) {
  if (p->linked) return;
  for (const VMOp& op : p->ops) {
    op.handler = labels[op.kind];
    const VMSource source = SourceOf(op);
    for (size_t i = 0; i < kVariantCount; ++i) {
      if (Fits(kVariants[i], op, source)) {
        op.handler = labels[eOp_Count + i];
        break;
      }
    }
  }
  p->linked = true;
}

// A script call with nothing to trace or profile: the program of the
// script that op calls, looked up once per call site and kept while no
// program or code object has gone since (op->calleeGeneration), the call
// site linked to the entry of its kind; null when the call takes the
// handler's way (a script not checked yet, or found malformed).
const VMProgram* LookUpCallee(const VMOp* op, void* const* labels) {
  CScript* const script = Script_Get(op->id);
  CCode* const code = script != nullptr ? script->GetCode() : nullptr;
  VMBuffer* const bytecode = code != nullptr ? code->m_pVMInstructions : nullptr;
  if (bytecode == nullptr || bytecode->m_pData == nullptr || bytecode->m_size <= 0 || script->m_verified != 1) {
    return nullptr;
  }
  const VMProgram* const callee = VM_ProgramOf(bytecode, nullptr, nullptr);
  if (callee == nullptr) return nullptr;
  LinkProgram(callee, labels);
  VM_ScriptUnit(callee, code);
  VMOp& memo = const_cast<VMOp&>(*op);  // the program's own operation
  memo.calleeProgram = callee;
  memo.calleeGeneration = g_VMPrograms.generation;
  return callee;
}

// The next instance of a with over a list, made self: false at the end of
// the list and for the other forms of with (the handler's way).
VM_INLINE bool NextWithInstance(VMRunContext* ctx, uint8_t* sp) {
  if (sp != ctx->pFloor || sp == VM_StackTop(ctx) || VM_Load<int64_t>(sp) != kVMWithList) return false;
  CInstance* const next = VM_WithListNext(sp);
  if (next == nullptr) return false;
  ctx->pSelf = next;
  return true;
}

}  // namespace

// The loop's own steps (labels Step_Name and locals of VM_ExecuteLoop; its
// labels L_Name are the list's): the dispatch of op, the next operation, a
// jump, the operation alone (its base).
#define VM_DISPATCH() goto* op->handler
#define VM_CHECKED_DISPATCH()                                  \
  do {                                                         \
    if (__builtin_expect(sp < ctx->pLimit, 0)) goto Step_Grow; \
    VM_DISPATCH();                                             \
  } while (0)
#define VM_NEXT(n)         \
  do {                     \
    op += (n);             \
    VM_CHECKED_DISPATCH(); \
  } while (0)
#define VM_JUMP(distance)                                              \
  do {                                                                 \
    if (__builtin_expect(--g_VMBranchBudget < 0, 0)) goto Step_Budget; \
    op += (distance);                                                  \
    VM_CHECKED_DISPATCH();                                             \
  } while (0)
#define VM_BASE() goto* kLabels[op->base]
// A fast form (VM_ArithForms.h, VM_VariableForms.h): on to the operation
// after what it did, else the operation's other way; after a builtin's
// getter or setter that ran code, on as after a handler.
#define VM_FORM(call, otherwise)                      \
  do {                                                \
    const int32_t done = (call);                      \
    if (__builtin_expect(done > 0, 1)) VM_NEXT(done); \
    if (done == kVMResync) goto Step_Resync;          \
    otherwise;                                        \
  } while (0)
// Ends the innermost script call with the value at valueAt and goes on in
// the caller at resume, the operation its call record names (read before:
// the return may overwrite the record).
#define VM_RETURN_TO(valueAt, resume)                            \
  do {                                                           \
    const VMOp* const next = (resume);                           \
    const VMUnit* callerUnit;                                    \
    sp = VM_LeaveScriptWith(ctx, (valueAt), &callerUnit, false); \
    locals.Leave(ctx, program, callerUnit->pProgram);            \
    program = callerUnit->pProgram;                              \
    op = next;                                                   \
    VM_CHECKED_DISPATCH();                                       \
  } while (0)

// Compare-and-branch, its one body: x rel k of the test op, a jump when the
// outcome is B, else on past the test.
#define VM_COMPARE_BRANCH(REL, B, x)                                 \
  do {                                                               \
    if (CompareReal((REL), (x) - op->k) == (B)) VM_JUMP(op->target); \
    VM_NEXT(VMSpan(eOp_VarKCmpBr));                                  \
  } while (0)
// The label of a compare-and-branch whose variable READ reads, with the
// relation and branchIf of the row's when (VMWhen: a constant folds, -1 the
// operation's own), else the way `otherwise` says.
#define VM_COMPARE_LABEL(Name, READ, when, otherwise)                                             \
  L_##Name: {                                                                                     \
    static constexpr VMWhen kWhen = VM_WHEN_##when;                                                 \
    double x;                                                                                     \
    if (!READ(ctx, op, &x)) otherwise;                                                            \
    VM_COMPARE_BRANCH(kWhen.rel < 0 ? op->sub : uint8_t(kWhen.rel),                               \
                      kWhen.branchIf < 0 ? uint32_t(op->branchIf) : uint32_t(kWhen.branchIf), x); \
  }

// The label of an operation or a variant that the list of operations
// (VM_Operations.h) names, by its form column: the form, then the plainer
// way the column names when the form does not do it. (source and when are a
// variant's; an operation's are Var and ANY.)
#define VM_LABEL_OWN(Name, source, when)
#define VM_LABEL_GENERIC(Name, source, when) L_##Name: VM_FORM(Name(ctx, op, sp), goto L_Generic);
#define VM_LABEL_DEPTH(Name, source, when) L_##Name: VM_FORM(Name(ctx, op, sp, depth), goto L_Generic);
#define VM_LABEL_BASE(Name, source, when) L_##Name: VM_FORM(Name(ctx, op, sp), VM_BASE());
#define VM_LABEL_AS_VarVarArith_ADD(Name, source, when) \
  L_##Name: VM_FORM(Name(ctx, op, sp), goto L_VarVarArith_ADD);
#define VM_LABEL_CMPBR(Name, source, when) VM_COMPARE_LABEL(Name, ReadSource<VMSource::source>, when, VM_BASE())
#define VM_LABEL_IN_PLACE_CMPBR(Name, source, when) \
  VM_COMPARE_LABEL(Name, ReadSelfCoordinate, when, goto L_##source##KCmpBr)
#define VM_LABEL4_OWN(Name, OP, A) VM_OWN4_##Name(OP, A)
#define VM_LABEL4_GENERIC(Name, OP, A) L_##Name##_##OP: VM_FORM(Name<A>(ctx, op, sp), goto L_Generic);
#define VM_LABEL4_DEPTH(Name, OP, A) L_##Name##_##OP: VM_FORM(Name<A>(ctx, op, sp, depth), goto L_Generic);
#define VM_LABEL4_BASE(Name, OP, A) L_##Name##_##OP: VM_FORM(Name<A>(ctx, op, sp), VM_BASE());
#define VM_LABEL4_AS_ArithVV(Name, OP, A) L_##Name##_##OP: VM_FORM(Name<A>(ctx, op, sp), goto L_ArithVV_##OP);
#define VM_LABEL4_AS_VarVarArith(Name, OP, A) \
  L_##Name##_##OP: VM_FORM(Name<A>(ctx, op, sp), goto L_VarVarArith_##OP);
#define VM_LABEL4_AS_VarArith(Name, OP, A) L_##Name##_##OP: VM_FORM(Name<A>(ctx, op, sp), goto L_VarArith_##OP);

// The labels of the groups of four whose form is OWN (OP: ADD .. DIV, A:
// its VMArith).
#define VM_OWN4_ArithVVRet(OP, A)                                                                \
L_ArithVVRet_##OP: {                                                                             \
    /* The outermost level's return, and values the form does not take, the arithmetic's way. */ \
    const VMOp* const resume = VM_CallRecordOf(ctx)->pResume;                                    \
    if (resume == nullptr || ArithVV<A>(ctx, op, sp) == kVMNotDone) VM_BASE();                   \
    VM_RETURN_TO(sp, resume);                                                                    \
  }
#define VM_OWN4_VarUpdateLoop(OP, A)                                                                \
L_VarUpdateLoop_##OP: {                                                                             \
    double x;                                                                                       \
    if (!VarUpdateStep<A>(ctx, op, &x)) VM_BASE();                                                  \
    op += VMSpan(eOp_VarUpdateLoop); /* the jump to the test, where a stepping debugger may stop */ \
    if (__builtin_expect(sp < ctx->pLimit, 0)) goto Step_Grow;                                      \
    if (!(op - VMSpan(eOp_VarUpdateLoop))->branchIf) goto L_BTest;                                  \
    if (__builtin_expect(--g_VMBranchBudget < 0, 0)) goto Step_Budget;                              \
    op += op->target;                                                                               \
    VM_COMPARE_BRANCH(op->sub, op->branchIf, x);                                                    \
  }

// Ends the unit because the game has ended; code stopped from outside (a
// signal's watchdog) first says where it stood.
static void StopEnded(VMRunContext* ctx) {
  if (Code_Interrupted()) Code_ReportInterrupt();
  StopUnit(ctx);
}

// The run's branch budget is spent: the run stops, with an error unless the
// game has already ended.
static void StopAtBudget(VMRunContext* ctx, const VMOp* op, int32_t depth) {
  if (Code_GameEnded()) {
    BuiltinBegin(ctx, op, depth);  // the branch is where it stopped
    StopEnded(ctx);
    return;
  }
  g_VMBranchBudget = 0;
  BuiltinBegin(ctx, op, depth);  // the error names the branch, as a handler's error does
  VM_Error(ctx, "Branch budget of the run spent");
}

// Runs the decoded program of the context's unit. Operations that have no
// fast form, and every case a fast form does not cover, run the bytecode's
// handler with the context's position set as the plain loop would have it;
// after such a handler the loop follows the context wherever it went (a
// branch, a call, a return, the end).
void VM_ExecuteLoop(VMRunContext* ctx, const VMProgram* program, RValue* result) {
#define VM_FOUR(name) &&name##_ADD, &&name##_SUB, &&name##_MUL, &&name##_DIV
  // The label of each operation, then of each variant, made of the list of
  // operations.
  static void* const kLabels[eOp_Count + kVariantCount] = {
#define VM_OPERATION(Name, span, form, made) &&L_##Name,
#define VM_OPERATION4(Name, span, form, made) VM_FOUR(L_##Name),
#define VM_VARIANT(Name, Of, source, when, form) &&L_##Name,
#define VM_VARIANT4(Name, Of, source, when, form) VM_FOUR(L_##Name),
#include "Files/Code/VM_Operations.h"
#undef VM_OPERATION
#undef VM_OPERATION4
#undef VM_VARIANT
#undef VM_VARIANT4
  };
#undef VM_FOUR

  // Only code that a handler runs switches the profiler, so the depth of
  // the fast calls is set again after each handler.
  int32_t fastCallDepth = FastCallDepth();
  LocalBlocks locals;
  ctx->pLocalEntries = locals.entries.data;
  locals.Open(ctx, program);
  // The call depth before a handler runs: the loop follows a call or a
  // return that the handler made.
  int32_t depth = ctx->callDepth;
  uint8_t* sp = ctx->pFloor;
  ctx->pLimit = StackLimit(ctx);
  LinkProgram(program, kLabels);
  const VMOp* op = program->At(ctx->position);
  g_VMState.pCurrentContext = ctx;

  VM_CHECKED_DISPATCH();

Step_Grow:
  ctx->position = op->offset;
  if (__builtin_expect(VM_Stepping(), 0)) {
    // A debugger steps: every instruction comes here (see StackLimit) and may
    // stop the game before it runs.
    if (VM_StepBreaks(ctx)) {
      ctx->position = op->offset + 4;
      ctx->operandSize = 0;
      depth = ctx->callDepth;
      sp = DoBreak(kVMStepTrapWord, sp, ctx);
      goto Step_Resync;
    }
    if (sp >= ctx->pStackBase + kVMStackReserve) VM_DISPATCH();
  }
  BuiltinBegin(ctx, op, depth);  // a growth that fails names this instruction, as a handler's error does
  sp = VM_GrowStack(ctx, sp, 0);
  if (ctx->stopped) goto Step_Exit;
  ctx->pLimit = StackLimit(ctx);
  VM_DISPATCH();

Step_Budget:
  StopAtBudget(ctx, op, depth);
  goto Step_Exit;

L_Generic:
  ctx->position = op->after;
  ctx->operandSize = op->after - op->offset - 4;
  g_VMState.pCurrentContext = ctx;
  depth = ctx->callDepth;
  sp = kVMHandlers[(op->word >> 24) & 31](op->word, sp, VM_CodeOf(ctx) + op->offset + 4, ctx);
  goto Step_Resync;

Step_Resync:
  // Code run by the handler may have changed the current context.
  g_VMState.pCurrentContext = ctx;
  // A fatal error in code that the handler ran ends every run under way.
  if (__builtin_expect(Code_GameEnded(), 0)) StopEnded(ctx);
  if (ctx->stopped) goto Step_Exit;
  if (ctx->callDepth > depth) {
    // The handler entered a script (its record names where the caller goes
    // on).
    const VMProgram* const callee = ctx->pUnit->pProgram;
    LinkProgram(callee, kLabels);
    program = callee;
    locals.Open(ctx, program);
  } else if (ctx->callDepth < depth) {
    locals.Leave(ctx, program, ctx->pUnit->pProgram);
    program = ctx->pUnit->pProgram;
  }
  ctx->pLimit = StackLimit(ctx);
  fastCallDepth = FastCallDepth();
  if (ctx->position >= VM_CodeSizeOf(ctx)) goto L_End;
  op = program->At(ctx->position);
  VM_CHECKED_DISPATCH();

L_End:
  ctx->position = VM_CodeSizeOf(ctx);
  // A script that runs to the end of its code returns 0 to its caller.
  if (ctx->callDepth > 0 && !ctx->stopped) {
    g_VMState.pCurrentContext = ctx;
    VM_RETURN_TO(&kReturnedZero, VM_CallRecordOf(ctx)->pResume);
  }
  goto Step_Exit;

L_Push4:
  sp -= 4;
  VM_Store<int32_t>(sp, op->ki);
  VM_NEXT(1);

L_Push8:
  sp -= 8;
  VM_Store<uint64_t>(sp, op->bits);
  VM_NEXT(1);

  // The labels of the list of operations, but the operations' own.
#define VM_OPERATION(Name, span, form, made) VM_LABEL_##form(Name, Var, ANY)
#define VM_OPERATION4(Name, span, form, made)                                     \
  VM_LABEL4_##form(Name, ADD, eArith_Add) VM_LABEL4_##form(Name, SUB, eArith_Sub) \
  VM_LABEL4_##form(Name, MUL, eArith_Mul) VM_LABEL4_##form(Name, DIV, eArith_Div)
#define VM_VARIANT(Name, Of, source, when, form) VM_LABEL_##form(Name, source, when)
#define VM_VARIANT4(Name, Of, source, when, form) VM_OPERATION4(Name, 1, form, NONE)
#include "Files/Code/VM_Operations.h"
#undef VM_OPERATION
#undef VM_OPERATION4
#undef VM_VARIANT
#undef VM_VARIANT4

L_B:
  VM_JUMP(op->target);

L_IndexCheck:
  if (__builtin_expect(uint32_t(VM_Load<int32_t>(sp)) < uint32_t(ARRAY_INDEX_ROW_SIZE), 1)) VM_NEXT(1);
  goto L_Generic;  // the handler reports the index

L_LocalAddLoopLt: {
  // The local's entry was found before (else the plain way finds it).
  VariableEntry* const entry = ctx->pLocalEntries[op->localSlot];
  if (__builtin_expect(entry == nullptr || entry->value.kind != VALUE_REAL, 0)) VM_BASE();
  const double x = entry->value.val + op->k;
  entry->value.val = x;
  const uint32_t outcome = x - VMStepBound(op) < -g_MathEpsilon;
  op += VMSpan(eOp_LocalAddLoopLt); /* the jump to the test, where a stepping debugger may stop */
  if (__builtin_expect(sp < ctx->pLimit, 0)) goto Step_Grow;
  if (__builtin_expect(--g_VMBranchBudget < 0, 0)) goto Step_Budget;
  // (The step's distances count from the jump back, where op is.)
  const VMOp* const step = op - VMSpan(eOp_LocalAddLoopLt);
  if (outcome == step->branchIf) {
    // The test's branch (op there for a spent budget's report).
    if (__builtin_expect(--g_VMBranchBudget < 0, 0)) {
      op += step->ki - VMSpan(eOp_VarKCmpBr);
      goto Step_Budget;
    }
    op += step->target;
    VM_CHECKED_DISPATCH();
  }
  op += step->ki;
  VM_DISPATCH();
}

L_BTest:
  // The test the jump leads to runs here, unless the stack must grow or a
  // debugger steps (the loop's usual way then).
  if (__builtin_expect(--g_VMBranchBudget < 0, 0)) goto Step_Budget;
  op += op->target;
  if (__builtin_expect(sp < ctx->pLimit, 0)) goto Step_Grow;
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

L_PopEnv:
  // The next instance of a with over a list; the end of the list and the
  // other forms go to the handler.
  if (NextWithInstance(ctx, sp)) VM_JUMP(op->target);
  goto L_Generic;

L_CallScript: {
  // The call frame is written here and the loop goes on in the script's
  // program (the context's position is set by whatever reads it next).
  const VMProgram* callee = op->calleeProgram;
  if (__builtin_expect(op->calleeGeneration != g_VMPrograms.generation, 0)) {
    if ((callee = LookUpCallee(op, kLabels)) == nullptr) goto L_Generic;
  }
  if (ctx->callDepth >= fastCallDepth) goto L_Generic;
  if (__builtin_expect(callee->plainCalls, 1)) {
    // Arguments in place, no locals: the entry without its tests.
    sp = VM_EnterScript(&callee->unit, op->ki, sp, ctx, op + 1, true, false, false);
    program = callee;
  } else {
    sp = VM_EnterScript(&callee->unit, op->ki, sp, ctx, op + 1, callee->keepsArguments, callee->usesLocals, false);
    program = callee;
    locals.Open(ctx, program);
  }
  op = program->ops.data();
  VM_CHECKED_DISPATCH();
}

L_RetV: {
  // The outermost level's record resumes nothing: the handler ends the unit.
  const VMOp* const resume = VM_CallRecordOf(ctx)->pResume;
  if (resume == nullptr) goto L_Generic;
  VM_RETURN_TO(sp, resume);
}

L_ArgRet: {
  // A real goes from the argument slot to the caller (kept aside: the
  // return releases the slots); any other value, and the outermost level's
  // return, the push's way.
  const RValue* const slot = VM_ArgumentSlot(op->id);
  const VMOp* const resume = VM_CallRecordOf(ctx)->pResume;
  if (slot->kind != VALUE_REAL || resume == nullptr) VM_BASE();
  const VMSlotWords value = VM_LoadSlot(slot);
  VM_RETURN_TO(&value, resume);
}

Step_Exit:
  // The value on top of the stack, if the unit left one, is its result;
  // without a place for it, what it holds is released.
  if (!ctx->stopped && ctx->pFloor - sp >= 16) {
    if (result != nullptr) {
      std::memcpy(result, sp, 16);
    } else {
      RValue left = VM_Load<RValue>(sp);
      VM_DropValue(&left);
    }
  }
}

#undef VM_RETURN_TO
#undef VM_FORM
#undef VM_DISPATCH
#undef VM_CHECKED_DISPATCH
#undef VM_NEXT
#undef VM_JUMP
#undef VM_BASE
#undef VM_COMPARE_BRANCH
#undef VM_COMPARE_LABEL
#undef VM_OWN4_ArithVVRet
#undef VM_OWN4_VarUpdateLoop
#undef VM_LABEL_CMPBR
#undef VM_LABEL_IN_PLACE_CMPBR
#undef VM_LABEL4_DEPTH
#undef VM_LABEL_OWN
#undef VM_LABEL_GENERIC
#undef VM_LABEL_DEPTH
#undef VM_LABEL_BASE
#undef VM_LABEL_AS_VarVarArith_ADD
#undef VM_LABEL4_OWN
#undef VM_LABEL4_GENERIC
#undef VM_LABEL4_BASE
#undef VM_LABEL4_AS_ArithVV
#undef VM_LABEL4_AS_VarVarArith
#undef VM_LABEL4_AS_VarArith
#undef VM_WHEN_ANY
#undef VM_WHEN_SLT
#undef VM_WHEN_SLE
#undef VM_WHEN_SEQ
#undef VM_WHEN_SNE
#undef VM_WHEN_SGE
#undef VM_WHEN_SGT
#undef VM_WHEN_LT_F
#undef VM_WHEN_LT_T
#undef VM_WHEN_POP_BUILTIN
#undef VM_WHEN_POP_BUILTIN_Y_FIELD
