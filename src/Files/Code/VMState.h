// The virtual machine's process-wide state and the records of a running unit:
// the context of one VM_Execute, the call frame a script call leaves on the
// value stack, and the pool of local-variable maps. The error report and the
// argument readers read them; the virtual machine writes them.
#pragma once

#include <cstdint>

#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_RValue.h"

class CInstance;
class CVariableList;
struct BuiltinFunction;
struct CodeExecContext;
struct VMProgram;

constexpr int kScriptArgumentSlots = 16;

// The unit a context runs: its bytecode, what the error report and the
// debugger show of it, and its decoded form (VM_Program.h). A script's unit
// lives with its decoded form; a run's outermost unit with the run.
struct VMUnit {
  VMBuffer* pBytecode;
  const char* pName;
  VMBuffer* pDebugInfo;        // line table, may be null
  const char* pSourceText;     // may be null
  const VMProgram* pProgram;
};

// One running VM_Execute; contexts nest when code runs code.
struct VMContext {
  uint8_t* pStackBase;         // lowest address of the value stack
  CVariableList* pLocals;      // locals of the running call (see VM_RunningLocals)
  CInstance* pSelf;
  CInstance* pOther;
  const VMUnit* pUnit;         // the running unit
  uint8_t* pFrame;             // the innermost VMCallFrame; at the start the slot above the outermost record
  int32_t stackSize;           // bytes in the value stack
  int32_t operandSize;         // operand bytes of the instruction being run
  int32_t position;            // byte offset of the next instruction word
  int32_t callDepth;           // script call frames on the stack
};

// The running unit's instruction words and their size in bytes.
inline const uint8_t* VM_CodeOf(const VMContext* context) { return context->pUnit->pBytecode->m_pData; }
inline int32_t VM_CodeSizeOf(const VMContext* context) { return context->pUnit->pBytecode->m_size; }

// What a script call keeps of its caller, written on the value stack below
// the call's arguments (or below the argument slots the call holds).
// The caller's self and other are not kept: they are the callee's at its
// start, which only a with frame changes (see VM_CallerSelfOther).
// Where the caller goes on (the word after its call) is not kept: the
// call's record names the caller's operation there (VM_ReturnPosition).
struct VMCallFrame {
  int32_t callerFrame;         // the caller's frame, as its distance above this frame (survives a growth of the stack)
  const VMUnit* pUnit;         // the caller's unit
  CVariableList* pLocals;      // the caller's locals, kept by a call that takes a map of its own
  // The caller's argument slots, which stay where they are: its
  // argument_count, the slots it holds and where they lie.
  int32_t savedArgumentCount;
  int32_t savedArgumentsHeld;
  RValue* pSavedArguments;
};

// The caller frame of a frame (null when the distance leaves the stack).
inline VMCallFrame* VM_CallerFrame(const VMContext* context, const VMCallFrame* frame) {
  const int64_t at = reinterpret_cast<const uint8_t*>(frame) - context->pStackBase;
  const int32_t distance = frame->callerFrame;
  if (at < 0 || distance <= 0 || distance > context->stackSize - at) return nullptr;
  return reinterpret_cast<VMCallFrame*>(context->pStackBase + at + distance);
}

// The byte offset of the word after the caller's call, where the caller goes
// on when the call returns (its line is that of the call).
int32_t VM_ReturnPosition(const VMCallFrame* frame);

// The locals map of the running call; null for a call whose code cannot
// reach locals (such a call runs with its caller's map left in the context).
CVariableList* VM_RunningLocals(const VMContext* context);
// The same for the caller of `frame`. Frames are taken innermost first (as
// VM_CallerFrame gives them), *map starting as the context's pLocals: each
// call leaves there the caller's map, which the next frame outward needs.
CVariableList* VM_CallerLocals(const VMCallFrame* frame, CVariableList** map);

// The self and other that the caller of `frame` had when it made the call:
// those the callee started with, kept by the outermost with frame the
// callee has open, else the callee's own. Frames are taken innermost first
// (as VM_CallerFrame gives them) with a walk that starts with *floor null
// and is then left where the last call left it.
void VM_CallerSelfOther(const VMContext* context, const VMCallFrame* frame, const uint8_t** floor, CInstance** self,
                        CInstance** other);

// Depth n holds the locals map of the n-th nested run or call; maps are
// reused, never freed while the game runs.
struct VMLocalsPool {
  int32_t depth;
  int32_t capacity;
  CVariableList** ppLists;  // memory-manager block of capacity pointers
};

// The debugger's step state: mode -1 none, 0 step into, 1 step over, 2 step out.
struct VMStepState {
  int32_t mode;
  int32_t line;              // -1 none
  const char* pSourceText;   // the unit in which the step began
  int32_t callDepth;
};

struct VMState {
  VMContext* pCurrentContext;                // null while no bytecode runs
  const CodeExecContext* pTreeContext;       // the innermost code the tree interpreter runs, or null
  uint8_t callTrace;                         // "-trace" / "Trace"
  uint8_t disassemble;                       // nothing sets it
  const BuiltinFunction* pCurrentBuiltin;    // the builtin being called; the argument readers name it
  // The argument slots of the running script call: argument_count, the
  // slots held at pArguments (argument0 on) and where they lie. A call that
  // cannot write its slots holds just its arguments, where its caller pushed
  // them; the others hold all 16. Slots past those held read as real 0.
  int32_t argument_count;
  int32_t argumentsHeld;
  RValue* pArguments;
  VMLocalsPool locals;
  uint8_t breakRequest;
  VMStepState step;
};
extern VMState g_VMState;

// The 16 argument slots of code that runs outside any script call (an
// event's code, a unit run on its own).
extern RValue ScriptArgumentSlots[kScriptArgumentSlots];

// What a slot past those held reads as.
extern const RValue g_VMEmptyArgument;

// Argument slot k (0 to 15) of a call that holds `held` slots at `slots`.
inline const RValue* VM_HeldArgument(const RValue* slots, int32_t held, int32_t k) {
  return __builtin_expect(k < held, 1) ? &slots[k] : &g_VMEmptyArgument;
}
// Argument slot k (0 to 15) of the running call, for reading.
inline const RValue* VM_ArgumentSlot(int32_t k) {
  return VM_HeldArgument(g_VMState.pArguments, g_VMState.argumentsHeld, k);
}
// The same for writing; null when the call does not hold slot k (calls
// whose code can write a slot hold all 16).
inline RValue* VM_WritableArgumentSlot(int32_t k) {
  return k < g_VMState.argumentsHeld ? &g_VMState.pArguments[k] : nullptr;
}
