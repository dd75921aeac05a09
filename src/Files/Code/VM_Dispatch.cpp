// The virtual machine's dispatch loop: the run of a unit's decoded program
// with the fast paths of its operations, the table of the bytecode's handlers
// that every other case runs, the release of with frames left open, and the
// entry of a run. The handlers live in VM_Arith.cpp, VM_PushPop.cpp,
// VM_Calls.cpp and VM_With.cpp (with the walk of with frames that the
// debugger reads), the errors in VM_Errors.cpp, the growth of the value stack
// in VM_Stack.cpp, the loop's own small stacks in VM_LoopStack.h.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/VM_Breakpoint.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Generate.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Context.h"
#include "Files/Code/VM_DispatchInternal.h"
#include "Files/Code/VM_FastPaths.h"
#include "Files/Code/VM_Frames.h"
#include "Files/Code/VM_LoopStack.h"
#include "Files/Code/VM_Program.h"
#include "Files/Option/Option_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Code/Variable_Main.h"
#include "Platform/MemoryManager.h"

VMExtensionCall g_pVMExtensionCall = nullptr;
int64_t g_VMBranchBudget = INT64_MAX;
VMBreakTrap g_pVMBreakTrap = nullptr;
const char* const* g_ppVMDebugStrings = nullptr;
int32_t g_VMDebugStringCount = 0;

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

int32_t g_VMNesting = 0;  // VM_Execute calls under way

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
      &&L_Join3Pop, &&L_ModRem,   &&L_KModRem,  &&L_VarKModRem, &&L_ArithII,   &&L_VarTextAppend, &&L_SetText, &&L_Elem2Read, &&L_Elem2Write,
      &&L_VarKArithModRem, &&L_ArithVV2Pop, &&L_LocalAddLoopLt, &&L_IndexCheck, &&L_BTest,
      VM_FOUR(L_ArithVV), VM_FOUR(L_ArithIV), VM_FOUR(L_VarKArith), VM_FOUR(L_VarUpdate),
      VM_FOUR(L_VarVarArith), VM_FOUR(L_KArith), VM_FOUR(L_VarArith),
      VM_FOUR(L_ArithVVPop), VM_FOUR(L_VarVarArithPop), VM_FOUR(L_VarArithPop),
      VM_FOUR(L_VarElemUpdate), VM_FOUR(L_VarVarArithElem), VM_FOUR(L_VarElem2Update),
      VM_FOUR(L_VarArithElem2), VM_FOUR(L_VarUpdateLoop),
  };
  static_assert(eOp_BTest + 1 == eOp_ArithVV && eOp_Count == eOp_ArithVV + 60, "one label per operation");

  // A script's own arguments read at the head of a push, a comparison with
  // a constant or arithmetic with one: the operation's own handler with
  // the argument slot read at once (an argument is never a local).
  static void* const kArgumentLabels[] = {&&L_ArgPush, &&L_ArgKCmpBr, &&L_ArgKArith_ADD, &&L_ArgKArith_SUB,
                                          &&L_ArgKArith_MUL, &&L_ArgKArith_DIV};
  // A builtin variable of self (IsSelfBuiltin) read by a push, a comparison
  // with a constant and its branch, x = x op k, x = x op y with a variable
  // y (any, or a user variable of self), or written by a pop: the
  // operation's own handler, with a coordinate of the position read and
  // written in place and any other builtin's getter and setter called at
  // once.
  static void* const kSelfBuiltinLabels[] = {&&L_SelfBuiltinPush,          &&L_SelfBuiltinPop,
                                             &&L_SelfBuiltinKCmpBr,        VM_FOUR(L_SelfBuiltinKUpdate),
                                             VM_FOUR(L_SelfBuiltinVarUpdate), VM_FOUR(L_SelfBuiltinFieldUpdate)};
  // A user variable of self (IsSelfField) updated by x = x op k: its map
  // found with no test of the instance code.
  static void* const kSelfFieldLabels[] = {VM_FOUR(L_SelfFieldUpdate)};
  // A comparison of a builtin of self with a constant and its branch, by
  // relation (eVM_SLT .. eVM_SGT).
  static void* const kSelfBuiltinCmpLabels[] = {&&L_SelfBuiltinKCmpBr_SLT, &&L_SelfBuiltinKCmpBr_SLE,
                                                &&L_SelfBuiltinKCmpBr_SEQ, &&L_SelfBuiltinKCmpBr_SNE,
                                                &&L_SelfBuiltinKCmpBr_SGE, &&L_SelfBuiltinKCmpBr_SGT};
#undef VM_FOUR

  // Each program's operations get the addresses of their handlers once.
  auto link = [](const VMProgram* p) {
    if (p->linked) return;
    for (const VMOp& op : p->ops) {
      op.handler = kLabels[op.kind];
      const uint16_t kind = op.kind;
      if (op.inst == kVMInstArgument) {
        if (kind == eOp_PushVar) {
          op.handler = kArgumentLabels[0];
        } else if (kind == eOp_VarKCmpBr) {
          op.handler = kArgumentLabels[1];
        } else if (kind >= eOp_VarKArith && kind < eOp_VarKArith + 4) {
          op.handler = kArgumentLabels[2 + (kind - eOp_VarKArith)];
        }
      } else if (op.localSlot == kVMNoLocalSlot && IsSelfBuiltin(op.inst, op.id)) {
        if (kind == eOp_PushVar) {
          op.handler = kSelfBuiltinLabels[0];
        } else if (kind == eOp_PopVar) {
          op.handler = kSelfBuiltinLabels[1];
        } else if (kind == eOp_VarKCmpBr) {
          op.handler = op.sub >= eVM_SLT && op.sub <= eVM_SGT ? kSelfBuiltinCmpLabels[op.sub - eVM_SLT]
                                                             : kSelfBuiltinLabels[2];
        } else if (kind >= eOp_VarUpdate && kind < eOp_VarUpdate + 4) {
          // (The pop names x too.)
          op.handler = kSelfBuiltinLabels[3 + (kind - eOp_VarUpdate)];
        } else if (kind >= eOp_VarVarArithPop && kind < eOp_VarVarArithPop + 4) {
          const VMOp& pop = (&op)[3];
          if (pop.localSlot == kVMNoLocalSlot && IsSelfBuiltin(pop.inst, pop.id)) {
            const bool field = IsSelfField(op.inst2, op.id2, op.localSlot2);
            op.handler = kSelfBuiltinLabels[(field ? 11 : 7) + (kind - eOp_VarVarArithPop)];
          }
        }
      } else if (IsSelfField(op.inst, op.id, op.localSlot)) {
        if (kind >= eOp_VarUpdate && kind < eOp_VarUpdate + 4) op.handler = kSelfFieldLabels[kind - eOp_VarUpdate];
      }
    }
    p->linked = true;
  };

  // Script calls from this loop take the handler's way from this depth on:
  // at the depth limit, or at once while calls are traced (set at start-up)
  // or profiled. Only code that a handler runs switches the profiler, so
  // the depth is set again after each handler.
  auto fastDepth = [] {
    return g_VMState.callTrace || g_CodeEngines.ProfilerActive() ? -1 : kVMMaxCallDepth;
  };
  int32_t fastCallDepth = fastDepth();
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
#define VM_ENTER(callee) \
  do {                   \
    program = (callee);  \
    VM_OPEN_LOCALS();    \
  } while (0)
#define VM_LEAVE(caller)                                                                          \
  do {                                                                                            \
    const int32_t calleeSlots = program->localSlots;                                              \
    program = (caller);                                                                           \
    if ((calleeSlots | program->localSlots) != 0) {                                               \
      localEntries.top -= uint32_t(calleeSlots);                                                  \
      ctx->pLocalEntries = localEntries.data + (localEntries.top - uint32_t(program->localSlots)); \
    }                                                                                             \
  } while (0)
  // Ends the innermost script call with the value at valueAt and goes on in
  // the caller where its call record says (resumeKnown: the record names
  // the operation; else, when it names none, the position gives it).
#define VM_RETURN(valueAt, resumeKnown)                                      \
  do {                                                                       \
    /* (The record stays where it is: its operation is read at the end.) */  \
    const VMCallRecord* const record = VM_CallRecordOf(ctx);                 \
    const VMUnit* callerUnit;                                                \
    sp = VM_LeaveScriptWith(ctx, (valueAt), &callerUnit);                    \
    VM_LEAVE(callerUnit->pProgram);                                          \
    const VMOp* const resume = VM_ReadApart(record)->pResume;                \
    op = (resumeKnown) || resume != nullptr ? resume : program->At(ctx->position); \
    VM_CHECKED_DISPATCH();                                                   \
  } while (0)
  VM_OPEN_LOCALS();
  // The call depth before a handler runs: the loop follows a call or a
  // return that the handler made.
  int32_t depth = ctx->callDepth;
  uint8_t* sp = ctx->pFloor;
  ctx->pLimit = StackLimit(ctx);
  link(program);
  const VMOp* op = program->At(ctx->position);
  g_VMState.pCurrentContext = ctx;

#define VM_DISPATCH() goto* op->handler
#define VM_CHECKED_DISPATCH()                                  \
  do {                                                         \
    if (__builtin_expect(sp < ctx->pLimit, 0)) goto L_Grow;    \
    VM_DISPATCH();                                             \
  } while (0)
#define VM_NEXT(n)           \
  do {                       \
    op += (n);               \
    VM_CHECKED_DISPATCH();   \
  } while (0)
#define VM_JUMP(distance)                                          \
  do {                                                             \
    if (__builtin_expect(--g_VMBranchBudget < 0, 0)) goto L_Budget; \
    op += (distance);                                              \
    VM_CHECKED_DISPATCH();                                         \
  } while (0)
#define VM_BASE() goto* kLabels[op->base]
  // Around a builtin variable's getter or setter called in place: the
  // position set as the handler would have it, and, when what it called ran
  // code, stopped the run or ended the game, the loop goes on as after a
  // handler.
#define VM_BUILTIN_BEGIN(at)                             \
  do {                                                   \
    ctx->position = (at)->after;                         \
    ctx->operandSize = (at)->after - (at)->offset - 4;   \
    depth = ctx->callDepth;                              \
  } while (0)
#define VM_BUILTIN_END()                                                                        \
  do {                                                                                          \
    if (__builtin_expect(g_VMState.pCurrentContext != ctx || ctx->stopped || Code_GameEnded(), 0)) \
      goto L_Resync;                                                                            \
  } while (0)
  // A push of builtin variable id of owner through getter (neither null),
  // as the handler calls it; a getter that refuses goes to the handler,
  // which reports it. value is left holding what was pushed.
#define VM_PUSH_BUILTIN(owner, getter, value)         \
  do {                                                \
    VM_BUILTIN_BEGIN(op);                             \
    VM_PUSH_BUILTIN_PLAIN((owner), (getter), value);  \
    VM_BUILTIN_END();                                 \
  } while (0)
  // The store of value (taken off the stack) by the pop `pop` into its
  // builtin variable of owner through the setter (which exists), as the
  // handler calls it: a refusal is reported at the pop.
#define VM_STORE_BUILTIN(owner, pop, value)                                                           \
  do {                                                                                                \
    VM_BUILTIN_BEGIN(pop);                                                                            \
    ArrayIndexError.flag = 0;                                                                         \
    if (!g_BuiltinVariables.entries[(pop)->id].setter((owner), ARRAY_INDEX_NO_INDEX, &(value)) ||         \
        ArrayIndexError.flag)                                                                         \
      VM_PopFailed(ctx, (pop)->inst, (pop)->id, ARRAY_INDEX_NO_INDEX);                                \
    VM_DropValue(&(value));                                                                           \
    VM_BUILTIN_END();                                                                                 \
  } while (0)
  // The same two for a plain builtin (BuiltinVariable::plain) and, for the
  // store, a real value: the call can run no code, so the position is set
  // only for a refusal and nothing is checked after it.
#define VM_PUSH_BUILTIN_PLAIN(owner, getter, value)           \
  do {                                                        \
    (value) = VM_RealValue(0.0);                              \
    ArrayIndexError.flag = 0;                                 \
    if (!(getter)((owner), ARRAY_INDEX_NO_INDEX, &(value))) { \
      RValue_Free(&(value));                                  \
      goto L_Generic;                                         \
    }                                                         \
    sp -= 16;                                                 \
    VM_Store(sp, (value));                                    \
  } while (0)
#define VM_STORE_BUILTIN_PLAIN(owner, pop, value)                                             \
  do {                                                                                        \
    ArrayIndexError.flag = 0;                                                                 \
    if (!g_BuiltinVariables.entries[(pop)->id].setter((owner), ARRAY_INDEX_NO_INDEX, &(value)) || \
        ArrayIndexError.flag) {                                                               \
      VM_BUILTIN_BEGIN(pop);                                                                  \
      VM_PopFailed(ctx, (pop)->inst, (pop)->id, ARRAY_INDEX_NO_INDEX);                        \
      VM_BUILTIN_END();                                                                       \
    }                                                                                         \
  } while (0)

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
  VM_BUILTIN_BEGIN(op);  // a growth that fails names this instruction, as a handler's error does
  sp = VM_GrowStack(ctx, sp, 0);
  if (ctx->stopped) goto L_Exit;
  ctx->pLimit = StackLimit(ctx);
  VM_DISPATCH();

L_Budget:
  if (Code_GameEnded()) {
    StopUnit(ctx);
    goto L_Exit;
  }
  g_VMBranchBudget = 0;
  VM_BUILTIN_BEGIN(op);  // the error names the branch, as a handler's error does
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
  ctx->pLimit = StackLimit(ctx);
  fastCallDepth = fastDepth();
  if (ctx->position >= VM_CodeSizeOf(ctx)) goto L_End;
  op = program->At(ctx->position);
  VM_CHECKED_DISPATCH();

L_End:
  ctx->position = VM_CodeSizeOf(ctx);
  // A script that runs to the end of its code returns 0 to its caller.
  if (ctx->callDepth > 0 && !ctx->stopped) {
    g_VMState.pCurrentContext = ctx;
    VM_RETURN(&kReturnedZero, false);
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
  if (op->localSlot == kVMNoLocalSlot && op->inst == kVMInstArgument) {
    // An argument slot (tested in the order ReadSlotOf tests).
    if (!PushCopy(sp - 16, VM_ArgumentSlot(op->id))) goto L_Generic;
    sp -= 16;
    VM_NEXT(1);
  }
  bool inMap;
  const RValue* const slot = ReadSlotOf(ctx, op, &inMap);
  if (slot != nullptr) {
    if (!PushCopy(sp - 16, slot)) goto L_Generic;
  } else if (!inMap) {
    // A builtin variable of an instance: its getter, as the handler calls
    // it. A getter that refuses goes to the handler, which reports it.
    CInstance* const owner = BuiltinOwner(ctx, op);
    const TGetVarRoutine getter = owner != nullptr ? g_BuiltinVariables.entries[op->id].getter : nullptr;
    if (getter == nullptr) goto L_Generic;
    RValue value;
    VM_PUSH_BUILTIN(owner, getter, value);
    VM_NEXT(1);
  } else {
    // Absent from its map: the real 0, unless that is an error.
    if (g_GameOptions.uninitialisedAreErrors) goto L_Generic;
    StoreReal(sp - 16, 0.0);
  }
  sp -= 16;
  VM_NEXT(1);
}

L_ArgPush:
  if (!PushCopy(sp - 16, VM_ArgumentSlot(op->id))) goto L_Generic;
  sp -= 16;
  VM_NEXT(1);

L_SelfBuiltinPush: {
  CInstance* const owner = ctx->pSelf;
  const BuiltinVariable& builtin = g_BuiltinVariables.entries[op->id];
  if (owner != nullptr && builtin.field != 0) {
    sp -= 16;
    StoreReal(sp, CoordinateOf(owner, builtin));
    VM_NEXT(1);
  }
  const TGetVarRoutine getter = builtin.getter;
  if (owner == nullptr || getter == nullptr) goto L_Generic;
  RValue value;
  if (builtin.plain)
    VM_PUSH_BUILTIN_PLAIN(owner, getter, value);
  else
    VM_PUSH_BUILTIN(owner, getter, value);
  VM_NEXT(1);
}

L_SelfBuiltinPop: {
  CInstance* const owner = ctx->pSelf;
  const BuiltinVariable& builtin = g_BuiltinVariables.entries[op->id];
  if (owner == nullptr || builtin.canSet == 0 || builtin.setter == nullptr) goto L_Generic;
  RValue value;
  MakeValue(uint8_t(op->valueType), sp, &value);
  sp += VM_ItemSize(op->valueType);
  if (builtin.field != 0 && value.kind == VALUE_REAL)
    StoreCoordinate(owner, builtin, value.val);
  else if (builtin.plain && value.kind == VALUE_REAL)
    VM_STORE_BUILTIN_PLAIN(owner, op, value);
  else
    VM_STORE_BUILTIN(owner, op, value);
  VM_NEXT(1);
}

L_SelfBuiltinKCmpBr: {
  double x;
  if (ctx->pSelf == nullptr || !BuiltinReal(ctx->pSelf, op->id, &x)) VM_BASE();
  if (CompareReal(op->sub, x - op->k) == op->branchIf) VM_JUMP(op->target);
  VM_NEXT(4);
}

  // The same by relation (a constant, which CompareReal folds), for a
  // coordinate of the position read in place; any other builtin goes the
  // getter's way above.
#define VM_SELF_BUILTIN_KCMPBR(REL)                                                        \
  L_SelfBuiltinKCmpBr_##REL: {                                                             \
    CInstance* const owner = ctx->pSelf;                                                   \
    const BuiltinVariable& builtin = g_BuiltinVariables.entries[op->id];                      \
    if (owner == nullptr || builtin.field == 0) goto L_SelfBuiltinKCmpBr;                  \
    if (CompareReal(eVM_##REL, CoordinateOf(owner, builtin) - op->k) == op->branchIf)      \
      VM_JUMP(op->target);                                                                 \
    VM_NEXT(4);                                                                            \
  }
  VM_SELF_BUILTIN_KCMPBR(SLT)
  VM_SELF_BUILTIN_KCMPBR(SLE)
  VM_SELF_BUILTIN_KCMPBR(SEQ)
  VM_SELF_BUILTIN_KCMPBR(SNE)
  VM_SELF_BUILTIN_KCMPBR(SGE)
  VM_SELF_BUILTIN_KCMPBR(SGT)
#undef VM_SELF_BUILTIN_KCMPBR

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
    if (map == nullptr) {
      // A builtin variable of an instance: its setter, as the handler calls it.
      CInstance* const owner = BuiltinOwner(ctx, op);
      if (owner == nullptr) goto L_Generic;
      const BuiltinVariable& builtin = g_BuiltinVariables.entries[op->id];
      if (builtin.canSet == 0 || builtin.setter == nullptr) goto L_Generic;
      RValue value;
      MakeValue(uint8_t(op->valueType), sp, &value);
      sp += VM_ItemSize(op->valueType);
      VM_STORE_BUILTIN(owner, op, value);
      VM_NEXT(1);
    }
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
  op += 4; /* the jump to the test, where a stepping debugger may stop */
  if (__builtin_expect(sp < ctx->pLimit, 0)) goto L_Grow;
  if (__builtin_expect(--g_VMBranchBudget < 0, 0)) goto L_Budget;
  // (The step's distances count from the jump back, where op is.)
  const VMOp* const step = op - 4;
  if (outcome == step->branchIf) {
    // The test's branch (op there for a spent budget's report).
    if (__builtin_expect(--g_VMBranchBudget < 0, 0)) {
      op += step->ki - 4;
      goto L_Budget;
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
  if (__builtin_expect(--g_VMBranchBudget < 0, 0)) goto L_Budget;
  op += op->target;
  if (__builtin_expect(sp < ctx->pLimit, 0)) goto L_Grow;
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
  if (__builtin_expect(op->calleeGeneration != g_VMProgramGeneration, 0)) {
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
  if (callDepth >= fastCallDepth) goto L_Generic;
  if (__builtin_expect(callee->plainCalls, 1)) {
    // Arguments in place, no locals: the entry without its tests.
    sp = VM_EnterScript(&callee->unit, op->ki, sp, ctx, op->after, op + 1, true, false, false);
    program = callee;
  } else {
    sp = VM_EnterScript(&callee->unit, op->ki, sp, ctx, op->after, op + 1, callee->keepsArguments,
                        callee->usesLocals, false);
    VM_ENTER(callee);
  }
  ctx->position = 0;
  op = program->ops.data();
  VM_CHECKED_DISPATCH();
}

L_RetV: {
  // The outermost level's record resumes nothing: the handler ends the unit.
  if (VM_CallRecordOf(ctx)->pResume == nullptr) goto L_Generic;
  VM_RETURN(sp, true);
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

L_ArgKCmpBr: {
  const RValue* const slot = VM_ArgumentSlot(op->id);
  if (slot->kind != VALUE_REAL) VM_BASE();
  if (CompareRealMostlyLt(op->sub, slot->val - op->k) == op->branchIf) VM_JUMP(op->target);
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
  size_t length;
  const char* const text = ConstantText(op, &length);
  if (!AppendText(&target->pString, text, length)) VM_BASE();
  VM_NEXT(4);
}

L_SetText: {
  // The text is copied into x's own block where it fits.
  RValue* const target = PopTargetForText(ctx, op + 1);
  if (target == nullptr) goto L_Generic;
  size_t length;
  const char* const text = ConstantText(op, &length);
  ArrayIndexError.flag = 0;
  AssignText(target, text, length);
  VM_NEXT(2);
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
  VM_NEXT(9 + 2 * op->branchIf);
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
  VM_NEXT(9 + 2 * op->branchIf);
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
  size_t length;
  const char* const text = ConstantText(op, &length);
  sp -= 4;
  VM_Store(sp, CompareSign(op->sub, TextOrder(x->pString, text)));
  VM_NEXT(3);
}

L_ElemRead: {
  const RValue* const indexValue = SecondOf(ctx, op);
  int32_t index;
  if (!ColumnOfValue(indexValue, &index)) VM_BASE();
  RValue* owner = nullptr;
  const RValue* const item = ElementForRead(EntryOf(ctx, op), index, &owner);
  if (item == nullptr) VM_BASE();
  sp -= 16;
  PushCopy(sp, item);
  TakeOwnership(owner);
  VM_NEXT(4 + op->branchIf);
}

L_ElemWrite: {
  const RValue* const indexValue = SecondOf(ctx, op);
  int32_t index;
  if (!ColumnOfValue(indexValue, &index)) VM_BASE();
  RValue value;
  MakeValue(uint8_t(op->valueType), sp, &value);
  if ((value.kind & VALUE_KIND_MASK) == VALUE_ARRAY) VM_BASE();
  RValue* const item = ElementForWrite(EntryOf(ctx, op), index);
  if (item == nullptr) VM_BASE();
  sp += VM_ItemSize(op->valueType);
  StoreElement(item, &value);
  VM_NEXT(4 + op->branchIf);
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
    char* text = l.pString;                                                                                \
    if (VM_IS_ADD_##OP && r.kind == VALUE_STRING && l.kind == VALUE_STRING && l.pString != r.pString &&   \
        AppendText(&text, r.pString)) {                                                                    \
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
  L_ArgKArith_##OP: {                                                                                      \
    const RValue* const slot = VM_ArgumentSlot(op->id);                                                    \
    if (!VM_FITS_##OP(op->k) || slot->kind != VALUE_REAL) VM_BASE();                                       \
    sp -= 16;                                                                                              \
    StoreReal(sp, (VM_REAL_##OP(slot->val, op->k)));                                                       \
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
    char* text = l.pString;                                                                                \
    if (VM_IS_ADD_##OP && l.kind == VALUE_STRING && y->kind == VALUE_STRING && AppendText(&text, y->pString)) { \
      StoreText(sp, text);                                                                                 \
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

  // x = x op y (y a variable: VM_SECOND_Var, any; VM_SECOND_Field, a user
  // variable of self, IsSelfField).
#define VM_SECOND_Var(ctx, op) SecondOf((ctx), (op))
#define VM_SECOND_Field(ctx, op) SelfFieldSlot((ctx), (op))
#define VM_SELF_BUILTIN_VAR_UPDATE(OP, Y)                                                                  \
  L_SelfBuiltin##Y##Update_##OP: {                                                                         \
    CInstance* const owner = ctx->pSelf;                                                                   \
    const BuiltinVariable& builtin = g_BuiltinVariables.entries[op->id];                                      \
    if (owner != nullptr && builtin.field != 0) {                                                          \
      const BuiltinVariable& target = g_BuiltinVariables.entries[(op + 3)->id];                               \
      const RValue* const y = VM_SECOND_##Y(ctx, op);                                                     \
      if (target.field != 0 && y != nullptr && y->kind == VALUE_REAL && VM_FITS_##OP(y->val)) {            \
        StoreCoordinate(owner, target, VM_REAL_##OP(CoordinateOf(owner, builtin), y->val));                \
        VM_NEXT(4);                                                                                        \
      }                                                                                                    \
    }                                                                                                      \
    const TGetVarRoutine getter = builtin.getter;                                                          \
    if (owner == nullptr || getter == nullptr) goto L_Generic;                                             \
    RValue x;                                                                                              \
    if (builtin.plain) {                                                                                   \
      VM_PUSH_BUILTIN_PLAIN(owner, getter, x);                                                             \
    } else {                                                                                               \
      VM_PUSH_BUILTIN(owner, getter, x);                                                                   \
    }                                                                                                      \
    if (x.kind != VALUE_REAL) VM_NEXT(1);                                                                  \
    const RValue* const y = VM_SECOND_##Y(ctx, op);                                                       \
    const BuiltinVariable& target = g_BuiltinVariables.entries[(op + 3)->id];                                 \
    if (y == nullptr || y->kind != VALUE_REAL || !VM_FITS_##OP(y->val) || target.canSet == 0 ||            \
        target.setter == nullptr)                                                                          \
      VM_NEXT(1);                                                                                          \
    sp += 16;                                                                                              \
    RValue value = VM_RealValue(VM_REAL_##OP(x.val, y->val));                                              \
    if (target.plain) {                                                                                    \
      VM_STORE_BUILTIN_PLAIN(owner, op + 3, value);                                                        \
    } else {                                                                                               \
      VM_STORE_BUILTIN(owner, op + 3, value);                                                              \
    }                                                                                                      \
    VM_NEXT(4);                                                                                            \
  }

  // x = x op k and x = x op y for a builtin x of self: a coordinate of the
  // position and a real operand make the result at once, stored in place;
  // else the push of x through its getter, then, when x and y are reals, the
  // result stored at once through the setter; else the sequence goes on
  // from the push of k or y.
#define VM_SELF_BUILTIN_HANDLERS(OP)                                                                       \
  L_SelfBuiltinKUpdate_##OP: {                                                                             \
    CInstance* const owner = ctx->pSelf;                                                                   \
    const BuiltinVariable& builtin = g_BuiltinVariables.entries[op->id];                                      \
    if (owner != nullptr && builtin.field != 0 && VM_FITS_##OP(op->k)) {                                   \
      /* (The pop names x too.) */                                                                         \
      StoreCoordinate(owner, builtin, VM_REAL_##OP(CoordinateOf(owner, builtin), op->k));                  \
      VM_NEXT(4);                                                                                          \
    }                                                                                                      \
    if (owner == nullptr || builtin.getter == nullptr) goto L_Generic;                                     \
    RValue x;                                                                                              \
    if (builtin.plain) {                                                                                   \
      VM_PUSH_BUILTIN_PLAIN(owner, builtin.getter, x);                                                     \
    } else {                                                                                               \
      VM_PUSH_BUILTIN(owner, builtin.getter, x);                                                           \
    }                                                                                                      \
    if (x.kind != VALUE_REAL || !VM_FITS_##OP(op->k) || builtin.canSet == 0 || builtin.setter == nullptr)  \
      VM_NEXT(1);                                                                                          \
    sp += 16;                                                                                              \
    RValue value = VM_RealValue(VM_REAL_##OP(x.val, op->k));                                               \
    if (g_BuiltinVariables.entries[(op + 3)->id].plain) {                                                      \
      VM_STORE_BUILTIN_PLAIN(owner, op + 3, value);                                                        \
    } else {                                                                                               \
      VM_STORE_BUILTIN(owner, op + 3, value);                                                              \
    }                                                                                                      \
    VM_NEXT(4);                                                                                            \
  }                                                                                                        \
  VM_SELF_BUILTIN_VAR_UPDATE(OP, Var)                                                                      \
  VM_SELF_BUILTIN_VAR_UPDATE(OP, Field)                                                                    \
  L_SelfFieldUpdate_##OP: {                                                                                \
    /* x = x op k for a user variable x of self (IsSelfField). */                                          \
    VariableEntry* const entry = SelfFieldEntry(ctx, op->inst, op->id);                                    \
    if (entry == nullptr || entry->value.kind != VALUE_REAL || !VM_FITS_##OP(op->k)) VM_BASE();            \
    entry->value.val = VM_REAL_##OP(entry->value.val, op->k);                                              \
    VM_NEXT(4);                                                                                            \
  }

  VM_SELF_BUILTIN_HANDLERS(ADD)
  VM_SELF_BUILTIN_HANDLERS(SUB)
  VM_SELF_BUILTIN_HANDLERS(MUL)
  VM_SELF_BUILTIN_HANDLERS(DIV)
#undef VM_SELF_BUILTIN_HANDLERS
#undef VM_SELF_BUILTIN_VAR_UPDATE
#undef VM_SECOND_Var
#undef VM_SECOND_Field

  // x = x op the element at the index (one packed index, or a row and a
  // column) of the array that elem names, then the operation n further on;
  // the plain operation when either is no real.
#define VM_VAR_FROM_ELEMENT(OP, elem, n, ...)                                                              \
  do {                                                                                                     \
    VariableEntry* const entry = EntryOf(ctx, op);                                                         \
    if (entry == nullptr || entry->value.kind != VALUE_REAL) VM_BASE();                                    \
    RValue* owner = nullptr;                                                                               \
    const RValue* const item = ElementForRead<true>(EntryOf(ctx, (elem)), __VA_ARGS__, &owner);            \
    if (item == nullptr || !VM_FITS_##OP(item->val)) VM_BASE();                                            \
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
    if (!ColumnOfValue(indexValue, &index)) VM_BASE();                                                     \
    VM_VAR_FROM_ELEMENT(OP, elem, 7 + elem->branchIf, index);                                                             \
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
    if (!ColumnOfValue(indexValue, &index)) goto L_VarVarArith_##OP;                                       \
    RValue* const item = ElementForWrite(EntryOf(ctx, elem), index);                                       \
    if (item == nullptr) goto L_VarVarArith_##OP;                                                          \
    StoreRealElement(item, VM_REAL_##OP(x->val, y->val));                                                  \
    VM_NEXT(7 + elem->branchIf);                                                                                          \
  }                                                                                                        \
  L_VarElem2Update_##OP: {                                                                                 \
    const VMOp* const elem = op + 1;                                                                       \
    int32_t row, column;                                                                                   \
    if (!RowColumnOf(ctx, elem, &row, &column)) VM_BASE();                                                 \
    VM_VAR_FROM_ELEMENT(OP, elem, 12 + 2 * elem->branchIf, row, column);                                                      \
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
    VM_NEXT(11 + 2 * elem->branchIf);                                                                                         \
  }                                                                                                        \
  L_VarUpdateLoop_##OP: {                                                                                  \
    VariableEntry* const entry = EntryOf(ctx, op);                                                         \
    if (entry == nullptr || entry->value.kind != VALUE_REAL || !VM_FITS_##OP(op->k)) VM_BASE();            \
    const double x = VM_REAL_##OP(entry->value.val, op->k);                                                \
    entry->value.val = x;                                                                                  \
    op += 4; /* the jump to the test, where a stepping debugger may stop */                                \
    if (__builtin_expect(sp < ctx->pLimit, 0)) goto L_Grow;                                                      \
    if (!(op - 4)->branchIf) goto L_BTest;                                                                 \
    if (__builtin_expect(--g_VMBranchBudget < 0, 0)) goto L_Budget;                                        \
    op += op->target;                                                                                            \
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
#undef VM_BUILTIN_BEGIN
#undef VM_BUILTIN_END
#undef VM_PUSH_BUILTIN
#undef VM_STORE_BUILTIN

L_Exit:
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

// Puts everything back when a run ends, also when an error handler unwinds it.
struct RunGuard {
  VMRunContext* ctx;
  int32_t localsDepth;
  // The argument slots of the run's start (one ending in a script call leaves that call's).
  int32_t argumentCount = g_VMState.argument_count;
  int32_t argumentsHeld = g_VMState.argumentsHeld;
  RValue* pArguments = g_VMState.pArguments;
  VMContext* pOuter = g_VMState.pCurrentContext;  // current again after the run (a caller, or a stopped code)
  ~RunGuard() {
    g_VMState.argument_count = argumentCount;
    g_VMState.argumentsHeld = argumentsHeld;
    g_VMState.pArguments = pArguments;
    if (ctx->pFloor != VM_StackTop(ctx)) VM_ReleaseWithFrames(ctx, nullptr);
    // The locals of this run and of any script call it left open (a list
    // without entries is clear already).
    while (g_VMState.locals.depth > localsDepth) {
      --g_VMState.locals.depth;
      CVariableList* const locals = g_VMState.locals.ppLists[g_VMState.locals.depth];
      if (locals != nullptr && locals->m_pList != nullptr) locals->Clear();
    }
    if (ctx->pHeapStack != nullptr) {
      MemoryManager::Free(ctx->pHeapStack);
      ctx->pHeapStack = nullptr;
    }
    g_VMState.pCurrentContext = pOuter;
    --g_VMNesting;
    VM_ProgramRunEnd();
  }
};

// What a run shows before its program is known; false when it must not run
// (too deeply nested, reported).
__attribute__((always_inline)) inline bool RunMayBegin(const char* name, const VMBuffer* bytecode) {
  if (g_VMState.callTrace) DebugConsole->Output("script = %s\n", name != nullptr ? name : "");
  if (g_VMState.disassemble) VM_Disassemble(bytecode, DebugConsole);
  if (g_VMNesting >= kVMMaxNesting) {
    VM_ReportFatalError("VM_Execute :: Code runs code more than %d levels deep", kVMMaxNesting);
    return false;
  }
  return true;
}

// The program of a unit, or null once its fault is reported.
__attribute__((noinline)) const VMProgram* CheckedProgram(const char* name, const VMBuffer* bytecode) {
  int32_t badOffset = 0;
  const char* reason = nullptr;
  const VMProgram* const program = VM_LookupProgram(bytecode, &badOffset, &reason);
  if (program == nullptr) {
    VM_ReportFatalError("Malformed bytecode :: %s at offset %d in %s", reason, badOffset,
                        name != nullptr ? name : "<unknown>");
  }
  return program;
}

// The run of a unit whose program is known.
__attribute__((always_inline)) inline void RunProgram(const char* name, CInstance* self, CInstance* other,
                                                      VMBuffer* bytecode, RValue* result, VMBuffer* debugInfo,
                                                      const char* sourceText, const VMProgram* program) {
  alignas(16) uint8_t stack[kVMStackChunk];
  // Every field is set once, rather than zeroed first and set again:
  // pLocalEntries and pLimit by ExecuteLoop before their first read, pLocals
  // once the guard holds the locals' depth.
  VMRunContext ctx;
  ctx.pStackBase = stack;
  ctx.stackSize = kVMStackChunk;
  ctx.operandSize = 0;
  ctx.position = 0;
  ctx.callDepth = 0;
  ctx.pHeapStack = nullptr;
  ctx.stopped = false;
  ctx.pFloor = VM_StackTop(&ctx);
  ctx.pFrame = VM_OutermostFrame(&ctx);
  std::memset(ctx.pFloor, 0, kVMTopSlot);  // the outermost record resumes nothing
  ctx.pSelf = self;
  ctx.pOther = other;
  const VMUnit unit{bytecode, name, debugInfo, sourceText, program};
  ctx.pUnit = &unit;

  ++g_VMNesting;
  VM_ProgramRunBegin();
  RunGuard guard{&ctx, g_VMState.locals.depth};
  // A unit that cannot reach its locals runs without a map, as its script
  // calls do (VM_Program.h).
  ctx.pLocals = program->usesLocals || program->localSlots > 0 ? VM_NextLocals() : nullptr;
  ExecuteLoop(&ctx, program, result);  // (which makes the context the current one)
}

}  // namespace

void VM_Execute(const char* name, CInstance* self, CInstance* other, VMBuffer* bytecode, RValue* result,
                VMBuffer* debugInfo, const char* sourceText) {
  if (bytecode == nullptr || bytecode->m_pData == nullptr || bytecode->m_size <= 0) return;
  if (Code_GameEnded()) return;  // no game code runs after a fatal error
  if (!RunMayBegin(name, bytecode)) return;
  const VMProgram* program = VM_ProgramOf(bytecode, nullptr, nullptr);
  if (program == nullptr && (program = CheckedProgram(name, bytecode)) == nullptr) return;
  RunProgram(name, self, other, bytecode, result, debugInfo, sourceText, program);
}

int VM_ExecuteCode(CCode* code, CInstance* self, CInstance* other, RValue* result) {
  VMBuffer* const bytecode = code->m_pVMInstructions;
  if (bytecode->m_pData == nullptr || !RunMayBegin(code->m_pName, bytecode)) return 1;
  // The program is kept as the script calls keep theirs: a program released
  // or replaced, a code object gone, or a buffer written in place advances
  // the generation.
  const VMProgram* program = code->m_pProgram;
  if (code->m_programGeneration != g_VMProgramGeneration || program == nullptr) {
    program = VM_ProgramOf(bytecode, nullptr, nullptr);
    if (program == nullptr && (program = CheckedProgram(code->m_pName, bytecode)) == nullptr) return 1;
    code->m_pProgram = program;
    code->m_programGeneration = g_VMProgramGeneration;
  }
  RunProgram(code->m_pName, self, other, bytecode, result, code->m_pVMDebugInfo, code->m_pSourceText, program);
  return 1;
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
  g_CodeEngines.pVMExecute = VM_ExecuteCode;
  g_pVMBreakTrap = VM_BreakTrap;
  RValue_SetFatalErrorSink(ReportFatalText);
}
