// The entry of a run of the virtual machine: a unit's program found (and
// checked once), the context and stack of the run set up and put back when
// it ends, also when an error unwinds it; the single instruction that the
// debugger's trap runs; and the bytecode's handlers by opcode, which the
// dispatch loop (VM_Dispatch.cpp) runs for whatever it has no fast form of.
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Breakpoint.h"
#include "Files/Code/VM_Context.h"
#include "Files/Code/VM_DispatchInternal.h"
#include "Files/Code/VM_Frames.h"
#include "Files/Code/VM_Program.h"
#include "Files/Code/Variable_Main.h"
#include "Memory/MemoryManager.h"

VMExtensionCall g_pVMExtensionCall = nullptr;
VMBreakTrap g_pVMBreakTrap = nullptr;
VMDebugStrings g_VMDebugStrings = {nullptr, 0};

// The handlers of the bytecode by the opcode's low 5 bits.
const VMHandler kVMHandlers[32] = {
    DoPush,           DoPop,           DoDup,           DoConv,          DoArith<Arith::Mul>, DoArith<Arith::Div>,
    DoArith<Arith::Rem>, DoArith<Arith::Mod>, DoArith<Arith::Add>, DoArith<Arith::Sub>, DoArith<Arith::And>,
    DoArith<Arith::Or>, DoArith<Arith::Xor>, DoNeg,       DoNot,           DoArith<Arith::Shl>, DoArith<Arith::Shr>,
    DoSet,            DoSet,           DoSet,           DoSet,           DoSet,              DoSet,
    DoB,              DoBt,            DoBf,            DoCall,          DoPushEnv,          DoPopEnv,
    DoRet,            DoExit,          DoPopz,
};

namespace {

int32_t g_VMNesting = 0;  // VM_Execute calls under way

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
    // Runs begun from now on decode the breakpoints added meanwhile.
    if (g_VMNesting == 0) g_VMBreakpoints.addedInRun = false;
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
  // pLocalEntries and pLimit by VM_ExecuteLoop before their first read, pLocals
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
  VM_ExecuteLoop(&ctx, program, result);  // (which makes the context the current one)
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
  if (code->m_programGeneration != g_VMPrograms.generation || program == nullptr) {
    program = VM_ProgramOf(bytecode, nullptr, nullptr);
    if (program == nullptr && (program = CheckedProgram(code->m_pName, bytecode)) == nullptr) return 1;
    code->m_pProgram = program;
    code->m_programGeneration = g_VMPrograms.generation;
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
  return kVMHandlers[(word >> 24) & 31](word, sp, code + at + 4, ctx);
}

void VM_Init() {
  g_CodeEngines.pVMExecute = VM_ExecuteCode;
  g_pVMBreakTrap = VM_BreakTrap;
  RValue_SetFatalErrorSink(ReportFatalText);
}
