// Entering and leaving a script call: the call frame that a call writes in
// place of its arguments, the argument slots and the locals of the call.
// Inline, because every script call and return of the dispatch loop runs
// through them.
#pragma once

#include <cstring>

#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Context.h"
#include "Files/Code/Variable_Main.h"

// Values move as two 8-byte words, the parts in which the handlers read
// and write them, so that a read right after a write is served from the
// store (and no library call is made for the many small moves of a call).
struct VMSlotWords {
  uint64_t low;
  uint64_t high;
};
inline VMSlotWords VM_LoadSlot(const void* p) {
  const uint8_t* const b = static_cast<const uint8_t*>(p);
  return VMSlotWords{VM_Load<uint64_t>(b), VM_Load<uint64_t>(b + 8)};
}
// The same as VM_LoadSlot with each word held in a general register, so the
// compiler cannot join the two reads into one 16-byte read: such a read of a
// value just written in two parts waits until both stores reach the cache.
inline VMSlotWords VM_LoadSlotApart(const void* p) {
  const uint8_t* const b = static_cast<const uint8_t*>(p);
  uint64_t low = VM_Load<uint64_t>(b);
  asm("" : "+r"(low));
  uint64_t high = VM_Load<uint64_t>(b + 8);
  asm("" : "+r"(high));
  return VMSlotWords{low, high};
}
// A word read on its own: the compiler may not join it with the read of a
// neighbour into one wider read, which would wait until both were stored
// (the fields of the context and of a call frame are written one by one).
template <typename T>
inline T VM_ReadApart(const T& field) {
  T v = field;
  asm("" : "+r"(v));
  return v;
}
inline void VM_StoreSlot(void* p, const VMSlotWords& v) {
  uint8_t* const b = static_cast<uint8_t*>(p);
  VM_Store<uint64_t>(b, v.low);
  VM_Store<uint64_t>(b + 8, v.high);
}
// VM_NewLocals when the next depth's map exists and is empty (the common
// case); otherwise VM_NewLocals itself.
inline CVariableList* VM_NextLocals() {
  VMLocalsPool& pool = g_VMState.locals;
  if (pool.depth < pool.capacity) {
    CVariableList* const list = pool.ppLists[pool.depth];
    if (list != nullptr && list->m_Count == 0) {
      ++pool.depth;
      return list;
    }
  }
  return VM_NewLocals();
}

// The unit of a script's code: kept with the code's decoded form, filled
// from the code object (the loop's call sites and the call handler both pass
// through here before they enter the script).
inline const VMUnit* VM_ScriptUnit(const VMProgram* program, const CCode* code) {
  VMUnit& unit = program->unit;
  unit.pBytecode = code->m_pVMInstructions;
  unit.pName = code->m_pName;
  unit.pDebugInfo = code->m_pVMDebugInfo;
  unit.pSourceText = code->m_pSourceText;
  unit.pProgram = program;
  return &unit;
}

// Enters a script whose code was checked: the call frame and its record are
// written below the n arguments on top of sp, the arguments become the
// running call's argument slots and the context switches to the script's
// unit. Returns the script's stack pointer. The context's position is left
// to the caller: the loop's own calls go on in the script's decoded form
// without it.
// resume: the loop's operation where the caller goes on (the word after
// its call; the error report and the debugger read the caller's line from
// it). inPlace: the script cannot write its argument slots, so they stay
// where the caller pushed them and the call holds just those; otherwise the
// call holds all 16, its arguments moved into the first ones. locals: the
// script can reach its locals; a script that cannot runs without a locals
// map (null). profiled: the caller begins a profiler entry for the call,
// which the return ends.
inline uint8_t* VM_EnterScript(const VMUnit* unit, int n, uint8_t* sp, VMRunContext* ctx, const VMOp* resume,
                               bool inPlace, bool locals, bool profiled) {
  // Frames sit on 16-byte boundaries so that the error report can read them
  // in place; the record lies below the frame and the script's stack starts
  // below that. The result of the call later takes the 16 bytes that end
  // where the arguments ended.
  constexpr uintptr_t kFrameAlign = 16;
  constexpr uintptr_t kFrameBytes = (sizeof(VMCallFrame) + kFrameAlign - 1) & ~(kFrameAlign - 1);
  uint8_t* const argsEnd = sp + 16 * n;
  uint8_t* slots;
  int32_t held;
  if (inPlace) {
    slots = sp;
    if (__builtin_expect((reinterpret_cast<uintptr_t>(sp) & (alignof(RValue) - 1)) != 0, 0)) {
      // Values are read in place: the arguments move down onto a boundary.
      slots = sp - (reinterpret_cast<uintptr_t>(sp) & (alignof(RValue) - 1));
      std::memmove(slots, sp, size_t(16 * n));
    }
    held = n;
  } else {
    // The 16 slots end at or below the arguments' end; each argument moves
    // down (never up, so in order) and the slots past them are real 0.
    slots = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(argsEnd) - 16 * kScriptArgumentSlots) &
                                       ~(kFrameAlign - 1));
    for (int k = 0; k < n; ++k) VM_StoreSlot(slots + 16 * k, VM_LoadSlotApart(sp + 16 * k));
    for (int k = n; k < kScriptArgumentSlots; ++k) VM_StoreSlot(slots + 16 * k, VMSlotWords{0, 0});
    held = kScriptArgumentSlots;
  }
  // The frame ends 16 bytes below the slots, so below the result's 16 bytes
  // also when there are no arguments: the return stores the result before
  // it reads the frame.
  uint8_t* const frameAt =
      reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(slots) - 16 - kFrameBytes) & ~(kFrameAlign - 1));
  uint8_t* const recordAt = frameAt - sizeof(VMCallRecord);
  VMCallFrame* const frame = reinterpret_cast<VMCallFrame*>(frameAt);
  VMCallRecord* const record = reinterpret_cast<VMCallRecord*>(recordAt);

  frame->callerFrame = int32_t(ctx->pFrame - frameAt);
  frame->pUnit = VM_ReadApart(ctx->pUnit);
  frame->savedArgumentCount = g_VMState.argument_count;
  frame->savedArgumentsHeld = g_VMState.argumentsHeld;
  frame->pSavedArguments = g_VMState.pArguments;
  // The record is written and read field by field, so that a read soon
  // after the write (a short call) is served from the stores.
  // (The tag and what the return ends lie side by side: one store.)
  const uint32_t ends = (profiled ? kVMCallEndsProfile : 0) | (locals ? kVMCallEndsLocals : 0);
  VM_Store<uint64_t>(recordAt, uint64_t(uint32_t(kVMCallRecordTag)) | (uint64_t(ends) << 32));
  record->argsEnd = int32_t(argsEnd - recordAt);
  record->callerFloor = int32_t(ctx->pFloor - recordAt);
  record->pResume = resume;

  g_VMState.argument_count = n;
  g_VMState.argumentsHeld = held;
  g_VMState.pArguments = reinterpret_cast<RValue*>(slots);
  ctx->pUnit = unit;
  ctx->pFrame = frameAt;
  ctx->pFloor = recordAt;
  // A script that cannot reach locals leaves the caller's map in place (and
  // its frame keeps none).
  if (locals) {
    frame->pLocals = VM_ReadApart(ctx->pLocals);
    ctx->pLocals = VM_NextLocals();
  }
  ++ctx->callDepth;
  return recordAt;
}

// The record of the innermost script call.
inline VMCallRecord* VM_CallRecordOf(const VMRunContext* ctx) {
  return reinterpret_cast<VMCallRecord*>(ctx->pFrame - sizeof(VMCallRecord));
}

// Releases what the held argument slots own, out of the return's way.
__attribute__((noinline)) inline void VM_DropArguments(RValue* arguments, int32_t held) {
  // Most slots hold reals: their kinds are gathered first.
  uint32_t kinds = 0;
  for (int32_t k = 0; k < held; ++k) kinds |= 1u << (arguments[k].kind & 31);
  if ((kinds & ((1u << VALUE_STRING) | (1u << VALUE_ARRAY))) == 0) return;
  for (int32_t k = 0; k < held; ++k) VM_DropValue(&arguments[k]);
}

// Ends the innermost script call with the value at valueAt (16 bytes below
// the call's record, or outside the stack) as its result; returns the
// caller's stack pointer, the result on top. The call's argument slots are
// released (only texts and array references own anything) and the caller's
// come back. The context's position is set to the caller's only for a
// handler (positioned): the loop goes on at the record's operation.
inline uint8_t* VM_LeaveScriptWith(VMRunContext* ctx, const void* valueAt, const VMUnit** callerUnit,
                                   bool positioned) {
  uint8_t* const frameAt = ctx->pFrame;
  uint8_t* const recordAt = frameAt - sizeof(VMCallRecord);
  const VMCallRecord& record = *reinterpret_cast<const VMCallRecord*>(recordAt);
  // The result takes the 16 bytes that end where the arguments ended (above
  // the frame), once the arguments are released.
  RValue* const arguments = g_VMState.pArguments;
  const int32_t held = g_VMState.argumentsHeld;
  if (held == 1) {
    VM_DropValue(arguments);  // the commonest count, without the loop
  } else if (held > 1) {
    VM_DropArguments(arguments, held);
  }
  uint8_t* const slot = recordAt + record.argsEnd - 16;
  VM_StoreSlot(slot, VM_LoadSlotApart(valueAt));
  --ctx->callDepth;
  const VMCallFrame* const frame = reinterpret_cast<const VMCallFrame*>(frameAt);
  // What else the call began or left open, tested at once.
  if (const int32_t ends = record.ends; __builtin_expect((ends != 0) | (ctx->pFloor != recordAt), 0)) {
    // Only the entry that the call began ends here: a profiler switched on
    // inside the call has no entry of it.
    if ((ends & kVMCallEndsProfile) != 0 && g_CodeEngines.ProfilerActive()) g_CodeEngines.pProfilerEnd();
    // Self and other change only while a with frame is open: with frames the
    // script left open end with it, and the outermost of them gives back the
    // self and other of the call's start, the caller's.
    if (ctx->pFloor != recordAt) {
      if (const uint8_t* const tail = VM_ReleaseWithFrames(ctx, recordAt)) {
        ctx->pOther = VM_Load<CInstance*>(tail);
        ctx->pSelf = VM_Load<CInstance*>(tail + kVMWithSlot);
      }
    }
    if ((ends & kVMCallEndsLocals) != 0) {
      CVariableList* const calleeLocals = ctx->pLocals;
      if (calleeLocals->m_Count != 0) calleeLocals->Clear();
      if (g_VMState.locals.depth > 0) --g_VMState.locals.depth;
      ctx->pLocals = VM_ReadApart(frame->pLocals);
    }
  }

  if (positioned) ctx->position = record.pResume->offset;
  const VMUnit* const unit = VM_ReadApart(frame->pUnit);
  ctx->pUnit = unit;
  if (callerUnit != nullptr) *callerUnit = unit;
  ctx->pFrame = frameAt + frame->callerFrame;
  g_VMState.argument_count = frame->savedArgumentCount;
  g_VMState.argumentsHeld = frame->savedArgumentsHeld;
  g_VMState.pArguments = frame->pSavedArguments;
  ctx->pFloor = recordAt + record.callerFloor;
  return slot;
}
inline uint8_t* VM_LeaveScript(VMRunContext* ctx, const RValue& value) {
  return VM_LeaveScriptWith(ctx, &value, nullptr, true);
}
