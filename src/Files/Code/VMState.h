// The virtual machine's process-wide state and the records of a running unit:
// the context of one VM_Execute, the call frame a script call leaves on the
// value stack, and the pool of local-variable maps. The error report and the
// argument readers read them; the virtual machine writes them.
#pragma once

#include <cstdint>

#include "Files/Code/Code_RValue.h"

class CInstance;
class CVariableList;
class VMBuffer;
struct BuiltinFunction;

constexpr int kScriptArgumentSlots = 16;

// One running VM_Execute; contexts nest when code runs code.
struct VMContext {
  uint8_t* pStackBase;         // lowest address of the value stack
  CVariableList* pLocals;      // locals of the running call
  CInstance* pSelf;
  CInstance* pOther;
  const uint8_t* pCode;        // instruction words of the running unit
  uint8_t* pFrame;             // the innermost VMCallFrame; at the start the stack's top slot
  VMBuffer* pBytecode;
  const char* pName;
  VMBuffer* pDebugInfo;        // line table, may be null
  const char* pSourceText;     // may be null
  int32_t stackSize;           // bytes in the value stack
  int32_t operandSize;         // operand bytes of the instruction being run
  int32_t position;            // byte offset of the next instruction word
  int32_t callDepth;           // script call frames on the stack
  int32_t codeSize;
};

// What a script call keeps of its caller, written on the value stack in place
// of the call's arguments.
struct VMCallFrame {
  int32_t returnPosition;      // the word after the caller's call
  int32_t savedArgumentCount;  // the caller's argument_count
  int32_t callerFrame;         // the caller's frame, as its distance above this frame (survives a growth of the stack)
  CInstance* pSelf;
  CInstance* pOther;
  VMBuffer* pBytecode;
  VMBuffer* pDebugInfo;
  const char* pSourceText;
  const char* pName;
  CVariableList* pLocals;
  RValue savedArguments[kScriptArgumentSlots];
};

// The caller frame of a frame (null when the distance leaves the stack).
inline VMCallFrame* VM_CallerFrame(const VMContext* context, const VMCallFrame* frame) {
  const int64_t at = reinterpret_cast<const uint8_t*>(frame) - context->pStackBase;
  const int32_t distance = frame->callerFrame;
  if (at < 0 || distance <= 0 || distance > context->stackSize - at) return nullptr;
  return reinterpret_cast<VMCallFrame*>(context->pStackBase + at + distance);
}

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
  uint8_t callTrace;                         // "-trace" / "Trace"
  uint8_t disassemble;                       // nothing sets it
  const BuiltinFunction* pCurrentBuiltin;    // the builtin being called; the argument readers name it
  int32_t argument_count;                    // of the running script call
  VMLocalsPool locals;
  uint8_t breakRequest;
  VMStepState step;
};
extern VMState g_VMState;

// The 16 global argument values argument0 .. argument15, shared by every
// script call.
extern RValue ScriptArgumentSlots[kScriptArgumentSlots];
